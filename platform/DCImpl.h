// The Qt side of device contexts and drawing objects. Only the platform layer includes it.
#pragma once

#include "platform/DC.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRegion>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A text as a font measures and draws it. Shaping is most of what a short text costs, and a
// map draws the same names at every paint, so each font keeps the shapes of its texts.
struct TextShape {
    int advance = 0;       // QFontMetrics::horizontalAdvance
    int dpi = 0;           // of the surface `runs` were made for; 0: not made yet
    QList<QGlyphRun> runs; // positioned with the baseline at y = 0
};

struct FontImpl {
    QFont font;
    std::optional<QFontMetrics> metrics;
    std::unordered_map<std::string, TextShape> shapes;

    const QFontMetrics& Metrics();
    // The measured shape of `text` (its glyph runs are made by Runs).
    TextShape& Shape(const std::string& text);
    // The glyph runs of `shape` for drawing on `device`.
    const QList<QGlyphRun>& Runs(TextShape& shape, const std::string& text, QPaintDevice* device);
};

struct BitmapImpl {
    BitmapImpl() = default;
    BitmapImpl(const BitmapImpl&) = delete;
    BitmapImpl& operator=(const BitmapImpl&) = delete;
    ~BitmapImpl(); // ends the DCs it is selected into
    QImage image;
    std::vector<DCImpl*> openDCs; // the DCs drawing into `image` now
};

struct WndImpl;

// A rectangle `scale` times as large, its corner included.
inline QRect ScaledRect(const QRect& r, int scale) {
    return scale == 1 ? r
                      : QRect(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
}

// Surfaces may be made for a screen of higher density: then the image holds `scale` device
// pixels per unit of the drawing's coordinates (its device pixel ratio), every rectangle and
// line covers `scale` times as many pixels, and text and pictures use the finer pixels.
struct DCImpl {
    QImage* target = nullptr;
    int scale = 1; // device pixels per unit of `target`
    std::unique_ptr<QPainter> painter;
    bool hasBaseClip = false;
    QRegion baseClip; // a paint DC's area to be painted
    bool hasUserClip = false;
    QRect userClip;
    // The clip in effect, for the fills that write pixels themselves: none, one rectangle
    // (`clipRect`, possibly empty) or the rectangles of `clipRegion`.
    enum class ClipKind { None, Rect, Region } clipKind = ClipKind::None;
    QRect clipRect;
    QRegion clipRegion;
    // The pen colour last given to `painter` (text colour), to spare repeated state changes.
    std::optional<QRgb> painterPen;
    // Stands in for the selected font while none is.
    std::unique_ptr<FontImpl> defaultFont;
    QRect dirty; // what a window DC has changed
    CFont* font = nullptr;
    CBrush* brush = nullptr;
    CPen* pen = nullptr;
    CBitmap* bitmap = nullptr;
    CPalette* palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    CPoint position;
    WndImpl* window = nullptr; // the window of a paint or window DC, null once it is gone
    // A paint DC on a window without a back buffer yet: the buffer is made by the first drawing,
    // so a paint that draws nothing (a frame its bars and views cover) makes none, nor one that
    // fills all of the client with one colour (an empty view). A window DC on a window that
    // shows one colour waits the same way.
    bool surfacePending = false;
    std::vector<DCImpl*>* surfaceDCs = nullptr; // the open-DC list of the surface drawn into

    // Starts drawing into `image`; `dcs` is the image owner's list of open DCs, which lets the
    // owner end this DC before the image goes away.
    void Begin(QImage* image, std::vector<DCImpl*>* dcs = nullptr);
    // Starts a paint DC on window `w`, whose back buffer is made when first drawn into.
    void BeginPending(WndImpl* w);
    // Whether there is a surface to draw on: makes the pending buffer first.
    bool Drawable();
    // A fill of `r` in `pixel` on a pending surface that needs no buffer: one that leaves all
    // of the window's client in one colour. The window then shows that colour.
    bool FillPlain(const QRect& r, QRgb pixel);
    void End();
    void ApplyClip();
    // Whether the clip in effect lets nothing through.
    bool ClippedAway() const;
    // A rectangle in the drawing's units as the device pixels it covers.
    QRect Device(const QRect& r) const { return ScaledRect(r, scale); }
    // The target's extent in the drawing's units.
    QRect Bounds() const;
    // Fills with the colour, or inverts when `invert`; marks the area dirty.
    void Fill(const QRect& r, COLORREF color, bool invert = false);
    // The selected font, or the desktop's default one.
    FontImpl& CurrentFont();
};

QFont DefaultGuiFont();
// Device pixels per unit of an image drawn for a screen of that density (1 or more).
int ImageScale(const QImage& image);
// Ends every DC of a surface's list (the surface is going away or replacing its image).
void EndDCs(std::vector<DCImpl*>& dcs);
