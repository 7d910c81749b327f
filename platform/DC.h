// Device contexts and drawing objects.
//
// A CDC draws into an image: a window's back buffer (CPaintDC during a paint, CWindowDC at any
// other time) or the bitmap selected into a memory DC (CreateCompatibleDC). Drawing is pixel
// exact, without antialiasing, with the window system's conventions: the right and bottom edges
// of a rectangle are outside it, a line leaves out its end point, R2_NOT inverts.
//
// Drawing objects (CBrush, CPen, CFont, CRgn, CBitmap, CPalette) belong to whoever created them;
// a DC only borrows the ones selected into it. A bitmap that goes (or is made anew) while
// selected ends the drawing of its DCs; they draw nothing until another bitmap is selected.
//
// A DC without a surface (a memory DC without a bitmap, a window DC of a window that has ended)
// draws nothing: the drawing calls that return bool return false, GetPixel returns 0xFFFFFFFF.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class CWnd;
struct DCImpl;
struct FontImpl;
struct BitmapImpl;

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() = default;
    bool IsValid() const { return m_valid; }
    virtual bool DeleteObject() {
        bool was = m_valid;
        m_valid = false;
        return was;
    }

protected:
    bool m_valid = false;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    bool CreateSolidBrush(COLORREF color) {
        m_color = color;
        m_valid = true;
        return true;
    }
    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color = 0;
};

constexpr int PS_SOLID = 0;

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    bool CreatePen(int style, int width, COLORREF color) {
        m_style = style;
        m_width = width;
        m_color = color;
        m_valid = true;
        return true;
    }
    int GetWidth() const { return m_width; }
    COLORREF GetColor() const { return m_color; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = 0;
};

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

class CFont : public CGdiObject {
public:
    CFont();
    ~CFont() override;
    // Height < 0: character height in pixels; > 0: cell height. Quality 0 and the other
    // parameters are taken as the window system would; an unknown face falls back to a small
    // sans-serif face that exists. Text is always drawn without antialiasing.
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                    bool underline, bool strikeOut, int charSet, int outPrecision,
                    int clipPrecision, int quality, int pitchAndFamily, const char* face);
    bool DeleteObject() override;
    // The family the window system really uses for this font (empty when none).
    std::string GetResolvedFamily() const;
    FontImpl* Impl() const { return m_impl.get(); }

private:
    std::unique_ptr<FontImpl> m_impl;
};

class CRgn : public CGdiObject {
public:
    bool CreateRectRgn(int left, int top, int right, int bottom) {
        m_rect = CRect(left, top, right, bottom);
        m_valid = true;
        return true;
    }
    const CRect& GetRect() const { return m_rect; }

private:
    CRect m_rect;
};

class CBitmap : public CGdiObject {
public:
    CBitmap();
    ~CBitmap() override;
    // Loads a picture of the program's resources by its number; false when there is none.
    bool LoadBitmap(UINT id);
    bool CreateBitmap(int width, int height);
    bool DeleteObject() override;
    CSize GetSize() const;
    COLORREF GetPixel(int x, int y) const;
    // Replaces every pixel of colour `from` by `to` (used to adapt pictures to the desktop).
    void ReplaceColor(COLORREF from, COLORREF to);
    BitmapImpl* Impl() const { return m_impl.get(); }

private:
    std::unique_ptr<BitmapImpl> m_impl;
};

struct PALETTEENTRY {
    std::uint8_t peRed;
    std::uint8_t peGreen;
    std::uint8_t peBlue;
    std::uint8_t peFlags;
};

struct LOGPALETTE {
    std::uint16_t palVersion;
    std::uint16_t palNumEntries;
    const PALETTEENTRY* palPalEntry;
};

// Kept as data: on the true-colour displays this layer serves, realizing a palette changes
// nothing.
class CPalette : public CGdiObject {
public:
    bool CreatePalette(const LOGPALETTE* log);
    const std::vector<PALETTEENTRY>& Entries() const { return m_entries; }

private:
    std::vector<PALETTEENTRY> m_entries;
};

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int ERROR_REGION = 0;

class CDC {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // A memory DC; it draws into the bitmap selected into it. Always true.
    bool CreateCompatibleDC(CDC* dc);
    bool DeleteDC();

    // Each returns the object selected before (null for none).
    CBrush* SelectObject(CBrush* brush);
    CPen* SelectObject(CPen* pen);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CPalette* SelectPalette(CPalette* palette, bool forceBackground);
    UINT RealizePalette();
    // Null removes the clip region. Returns NULLREGION when the region is empty, else
    // SIMPLEREGION.
    int SelectClipRgn(CRgn* region);

    void FillRect(const CRect* rect, CBrush* brush);
    void FrameRect(const CRect* rect, CBrush* brush);
    void FillSolidRect(const CRect* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void InvertRect(const CRect* rect);
    // False for a raster operation other than DSTINVERT, BLACKNESS, WHITENESS and PATCOPY.
    bool PatBlt(int x, int y, int width, int height, DWORD rop);
    CPoint MoveTo(int x, int y);
    bool LineTo(int x, int y);
    int SetROP2(int mode);
    bool BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop);

    int SetBkMode(int mode);
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);
    UINT SetTextAlign(UINT align);
    bool TextOut(int x, int y, const std::string& text);
    CSize GetTextExtent(const std::string& text);

    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF color);

    DCImpl* Impl() const { return m_impl.get(); }

protected:
    std::unique_ptr<DCImpl> m_impl;
};

// Drawing during a paint: clipped to the area to be painted, which it erases first when asked
// to and marks as painted when it ends.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
};

// Drawing outside a paint: what it draws is shown when it ends.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;
};
using CClientDC = CWindowDC;

// The desktop's colours, read anew at every call.
COLORREF GetSysColor(int index);
// A brush of that colour; it belongs to the layer.
CBrush* GetSysColorBrush(int index);
