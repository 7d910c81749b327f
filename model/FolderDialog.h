// CFolderDialog: the modeless "Scanning Disk..." window shown while a drive is scanned: the
// folder being read, the counts of files and folders, a progress bar of the bytes found against
// the used bytes, and a searching picture. It observes the scan: each report of the scan sets
// the counters and flags and calls Update, which throttles itself to one refresh per 200 ms.
// Cancel sets `cancelled` and hides the window; the window stays until the object is
// destroyed.
//
// The four pictures of the animation belong to the application object, which loads them once
// at start-up and lends them to every progress dialog:
//     LoadScanBitmaps(scanBitmaps);                 // model/ScanAnimation.h
//     CFolderDialog::SetAnimationFrames(scanBitmaps);
// Without them (or with pictures that failed to load) the dialog draws no picture.
#pragma once

#include "model/ScanObserver.h"
#include "platform/Dialog.h"

#include <cstdint>
#include <string>

class CBitmap;
class CFolderTree;

class CFolderDialog : public CDialog, public CScanObserver {
    QM_DECLARE_DYNAMIC(CFolderDialog)
public:
    static constexpr UINT kTemplateId = 105;
    static constexpr int kFrameCount = 4;
    static constexpr int kFrameWidth = 128;
    static constexpr int kFrameHeight = 48;

    CFolderDialog();
    ~CFolderDialog() override;

    // Creates the window from template 105, owned by `owner`; false when it cannot be made.
    // The picture gets its place left of the counters, between the path line and the bar; where
    // the desktop's font leaves too little room there, the window grows to make it.
    bool CreateModeless(CWnd* owner);
    // Where the picture is drawn, in client coordinates (empty without a window).
    CRect GetPictureRect() const;
    // Zeroes the state and redraws everything; once, right after the window is created.
    virtual void Reset();
    // Throttled refresh (at most every 200 ms) of the changed texts, the bar and the picture.
    // Reads the tree's scannedBytes and usedBytes. Once the owner's window has gone (the user
    // closed the main window), the scan is cancelled instead.
    virtual void Update(CFolderTree* tree);
    // The final texts, whether flagged or not, and a full bar; the tree is not read.
    virtual void ShowFinal(CFolderTree* tree);
    // The Cancel button: `cancelled` = 1, then the window is hidden (not destroyed).
    void OnCancel() override;

    // The scan's reports: the counts and path go into the fields (flagged where they changed),
    // then Update; at the end the final counts, for ShowFinal.
    void OnScanProgress(CFolderTree* tree, const ScanProgress& progress) override;
    bool IsScanCancelled() override { return cancelled != 0; }
    void OnScanEnd(CFolderTree* tree, const ScanProgress& progress, bool completed) override;

    // The array of kFrameCount pictures (frames 0 to 3) every progress dialog draws; they stay
    // with the caller, who keeps them alive while dialogs exist. Null: no picture.
    static void SetAnimationFrames(CBitmap* frames);
    static CBitmap* GetAnimationFrames();

    std::uint64_t filesFound = 0;
    std::uint64_t foldersFound = 0;
    std::string folderPath;
    std::int32_t cancelled = 0;
    std::int32_t filesChanged = 0;
    std::int32_t foldersChanged = 0;
    std::int32_t pathChanged = 0;
    std::uint32_t lastUpdateTick = 0;
    std::int32_t animationStep = 0;

private:
    void PlacePicture();
    CRect ChildRect(const CWnd* child) const;
    void DrawFrame(int frame);
    // Made with an owner window: the scan ends when that window goes.
    bool m_hadOwner = false;
    void SetProgress(int pos);

    CRect m_picture;
};
