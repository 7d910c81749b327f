// CImageList: the small pictures a list control shows beside its items, by index.
#pragma once

#include <memory>

struct DriveInfo;
struct ImageListImpl;

class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // An empty list of pictures of `cx` by `cy` pixels (a list control shows them at that
    // size); false for an empty size.
    bool Create(int cx, int cy);
    // Appends the drive's icon from the desktop's icon theme, or the program's own picture of
    // its kind when the theme has none. Returns its index, -1 before Create.
    int AddDriveIcon(const DriveInfo& drive);
    int GetImageCount() const;

    // Layer internal.
    ImageListImpl* Impl() const { return m_impl.get(); }

private:
    std::unique_ptr<ImageListImpl> m_impl;
};
