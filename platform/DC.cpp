/*
 * Draws on 32-bit images by two routes: rectangles and lines are written straight into the pixels
 * by DCImpl::Fill, while text and pictures go through a QPainter. ApplyClip therefore both sets
 * the clip on the painter and records it for Fill. Begin ties a DC to a surface; for a window
 * without a buffer BeginPending puts this off until Drawable finds that pixels are needed. Each
 * surface lists the DCs open on it, so that EndDCs can detach them before the surface goes. The
 * area touched gathers in `dirty`, which CWindowDC flushes to the window when it ends.
 */
#include "platform/DC.h"

#include "platform/DCImpl.h"
#include "platform/FontSetup.h"
#include "platform/Resources.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPalette>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstdlib>

// ---- drawing objects ----

CFont::CFont() = default;
CFont::~CFont() = default;

namespace {
// Faces for the small label font after the one asked for, best first; where none is installed
// the desktop's sans-serif face stands in. The match is made when the font is first used, so
// a program that has drawn no text yet has not read the desktop's font configuration (most of
// a bare start-up's time).
const QStringList& SmallSansFamilies() {
    static const QStringList families = {"DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"};
    return families;
}
} // namespace

QFont DefaultGuiFont() {
    QFont f = QApplication::font();
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// The unnamed parameters have no effect, and the call succeeds for any arguments: a face that is
// not installed is replaced by the next family in the list. Weight has two steps only, so anything
// below FW_BOLD is drawn as Normal.
bool CFont::CreateFont(int height, int, int, int, int weight, bool italic, bool underline,
                       bool strikeOut, int, int, int, int, int, const char* face) {
    // A fresh FontImpl, so that metrics and text shapes cached for an earlier font are not used
    // with the new one.
    m_impl = std::make_unique<FontImpl>();
    QStringList families = SmallSansFamilies();
    if (face != nullptr && *face != '\0')
        families.prepend(QString::fromUtf8(face));
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    // The sign is dropped: -11 and 11 both give 11 pixels, and 0 gives 12.
    f.setPixelSize(height == 0 ? 12 : std::abs(height));
    f.setWeight(weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    m_impl->font = f;
    m_valid = true;
    return true;
}

bool CFont::DeleteObject() {
    m_impl.reset();
    return CGdiObject::DeleteObject();
}

std::string CFont::GetResolvedFamily() const {
    if (!m_impl)
        return {};
    // QFontInfo makes the font match, so the wait has to come before it, as in FontImpl::Metrics.
    WaitForFontSetup();
    return QFontInfo(m_impl->font).family().toStdString();
}

// Runs before the image member is destroyed: a DC that still has this bitmap selected holds a
// painter on the image, and a QPainter must not outlive its device.
BitmapImpl::~BitmapImpl() {
    EndDCs(openDCs);
}

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

bool CBitmap::LoadBitmap(UINT id) {
    // Drawn for the screen's density where the program has such a picture.
    QImage image = LoadResourceImage(static_cast<int>(id), ScreenScale());
    if (image.isNull())
        return false;
    // Replacing the old BitmapImpl ends the DCs that were drawing on it. A picture that fails to
    // load returns before this point and leaves the earlier one in place.
    m_impl = std::make_unique<BitmapImpl>();
    // FillPixels and ReplaceColor treat each pixel as a 32-bit QRgb, so whatever format the
    // picture came in must become RGB32 here.
    m_impl->image = image.convertToFormat(QImage::Format_RGB32);
    // ImageScale reads this ratio: an image 64 pixels wide with ratio 2 reports a width of 32.
    m_impl->image.setDevicePixelRatio(image.devicePixelRatio());
    m_valid = true;
    return true;
}

bool CBitmap::CreateBitmap(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    m_impl = std::make_unique<BitmapImpl>();
    m_impl->image = QImage(width, height, QImage::Format_RGB32);
    m_impl->image.fill(Qt::black);
    m_valid = true;
    return true;
}

bool CBitmap::DeleteObject() {
    m_impl.reset();
    return CGdiObject::DeleteObject();
}

CSize CBitmap::GetSize() const {
    if (!m_impl)
        return CSize();
    const int s = ImageScale(m_impl->image);
    return CSize(m_impl->image.width() / s, m_impl->image.height() / s);
}

// Takes logical coordinates. At scale 2 the point (3, 1) reads device pixel (6, 2), the top left
// one of its 2 by 2 block; points outside give 0xFFFFFFFF.
COLORREF CBitmap::GetPixel(int x, int y) const {
    const CSize size = GetSize();
    if (!m_impl || x < 0 || y < 0 || x >= size.cx || y >= size.cy)
        return 0xFFFFFFFF;
    const int s = ImageScale(m_impl->image);
    return FromQColor(QColor(m_impl->image.pixel(x * s, y * s)));
}

void CBitmap::ReplaceColor(COLORREF from, COLORREF to) {
    if (!m_impl)
        return;
    QImage& img = m_impl->image;
    const QRgb src = ToQColor(from).rgb();
    const QRgb dst = ToQColor(to).rgb();
    // Walks device pixels, not logical ones, so pictures of higher density are recoloured in full.
    // The top byte carries no colour in RGB32 and is forced to 0xFF on both sides of the
    // comparison.
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] | 0xFF000000u) == (src | 0xFF000000u))
                line[x] = dst;
    }
}

bool CPalette::CreatePalette(const LOGPALETTE* log) {
    if (log == nullptr || log->palPalEntry == nullptr)
        return false;
    // The entries are copied, so the caller's table may go after the call.
    m_entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    m_valid = true;
    return true;
}

// ---- DCImpl ----

void EndDCs(std::vector<DCImpl*>& dcs) {
    // The list is swapped out and each DC's link to it cut before End, which would otherwise erase
    // the DC from the vector being walked.
    std::vector<DCImpl*> ending;
    ending.swap(dcs);
    for (DCImpl* dc : ending) {
        dc->surfaceDCs = nullptr;
        dc->End();
    }
}

// Scales are whole numbers of at least 1: a ratio of 1.5 rounds to 2.
int ImageScale(const QImage& image) {
    return std::max(1, qRound(image.devicePixelRatio()));
}

// In logical units: a target 200 pixels wide at scale 2 gives a width of 100. Empty while no
// surface is attached.
QRect DCImpl::Bounds() const {
    return target != nullptr ? QRect(0, 0, target->width() / scale, target->height() / scale)
                             : QRect();
}

void DCImpl::Begin(QImage* image, std::vector<DCImpl*>* dcs) {
    // Leaves the previous surface and its list first, so a DC is listed with one surface at a
    // time.
    End();
    target = image;
    scale = 1;
    // With a null image the DC gets no painter and joins no list; Drawable then answers false and
    // drawing calls do nothing.
    if (target == nullptr || target->isNull())
        return;
    scale = ImageScale(*target);
    if (dcs != nullptr) {
        surfaceDCs = dcs;
        dcs->push_back(this);
    }
    painter = std::make_unique<QPainter>(target);
    // A new painter starts with its own default pen. Were the remembered colour kept, TextOut
    // would take the pen as already set and draw in the wrong colour.
    painterPen.reset();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    ApplyClip();
}

// Attaches the DC to a window without a painter or target. It joins the window's list at once,
// because that is how it receives the buffer when EnsureBuffer makes one. The flag is set after
// End, which clears it.
void DCImpl::BeginPending(WndImpl* w) {
    End();
    window = w;
    surfacePending = true;
    surfaceDCs = &w->openDCs;
    w->openDCs.push_back(this);
}

// Has to be called before `target` or `painter` is used, as both are null while the surface is
// pending.
bool DCImpl::Drawable() {
    if (surfacePending && window != nullptr) {
        // The window's new buffer takes every DC open on it, this one too; in a paint, what was
        // invalid and whether it is to be erased stay as the paint found them.
        WndImpl* w = window;
        const QRegion invalid = w->invalid;
        const bool erase = w->eraseNeeded;
        w->EnsureBuffer();
        // Only CPaintDC sets a base clip, so this tells a paint from a CWindowDC, for which the
        // state EnsureBuffer leaves is kept.
        if (hasBaseClip) {
            w->invalid = invalid;
            w->eraseNeeded = erase;
        }
    }
    surfacePending = false;
    return painter != nullptr;
}

// While a window has no buffer, its content is described by the single colour `plain`. A fill that
// covers the whole client area can just change that colour: for a client of 200 by 100, filling
// (0, 0, 200, 100) is recorded here, while a width of 199 returns false and makes Fill go on to a
// real buffer.
bool DCImpl::FillPlain(const QRect& r, QRgb pixel) {
    if (!surfacePending || window == nullptr)
        return false;
    if (window->plain == pixel) // the colour over itself: nothing changes
        return true;
    const QRect client(QPoint(0, 0), window->widget->size());
    if (!r.contains(client))
        return false;
    // The clip as ApplyClip makes it once there is a painter.
    if (hasUserClip && !userClip.contains(client))
        return false;
    // Subtracting tests for full cover; QRegion::contains with a rectangle is already true when
    // the two merely overlap.
    if (hasBaseClip && !QRegion(client).subtracted(baseClip).isEmpty())
        return false;
    window->plain = pixel;
    return true;
}

// Detaches the DC and may be called repeatedly. `window`, `dirty`, the clips and the selected
// objects stay, since the window DCs' destructors still read `dirty` afterwards and a later Begin
// applies the clips again.
void DCImpl::End() {
    surfacePending = false;
    if (painter)
        painter->end();
    painter.reset();
    target = nullptr;
    if (surfaceDCs != nullptr) {
        surfaceDCs->erase(std::remove(surfaceDCs->begin(), surfaceDCs->end(), this),
                          surfaceDCs->end());
        surfaceDCs = nullptr;
    }
}

// Without a painter there is nothing to set; the clip fields keep what was asked for, and Begin
// calls this again once a painter exists.
void DCImpl::ApplyClip() {
    if (!painter)
        return;
    if (!hasBaseClip && !hasUserClip) {
        clipKind = ClipKind::None;
        painter->setClipping(false);
        return;
    }
    if (!hasBaseClip) {
        // An inverted rectangle clips everything away, as an empty region does.
        clipKind = ClipKind::Rect;
        clipRect = userClip.isEmpty() ? QRect() : userClip & Bounds();
        if (clipRect.isEmpty())
            painter->setClipRegion(QRegion());
        else
            painter->setClipRect(clipRect);
        return;
    }
    // In a paint the caller's clip can only narrow the invalid area, never draw outside it.
    QRegion clip = baseClip;
    if (hasUserClip)
        clip &= QRegion(userClip);
    clipKind = ClipKind::Region;
    clipRegion = clip;
    painter->setClipRegion(clip);
}

bool DCImpl::ClippedAway() const {
    return (clipKind == ClipKind::Rect && clipRect.isEmpty()) ||
           (clipKind == ClipKind::Region && clipRegion.isEmpty());
}

namespace {
// Writes the pixels of `r` within the image: the colour, or the inverse of what is there. The
// same result as the painter's fill and its NotDestination operation, at a fraction of the cost
// for the many small rectangles of frames and bevels.
void FillPixels(QImage& image, QRect r, QRgb pixel, bool invert) {
    // Cutting to the image first keeps the pointer arithmetic below inside its memory, whatever
    // rectangle the caller passes.
    r &= image.rect();
    if (r.isEmpty())
        return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    QRgb* line = reinterpret_cast<QRgb*>(bits + r.top() * stride) + r.left();
    // Rows are stepped by the image's stride, in pixels, not by its width, because a row may end
    // in padding.
    const qsizetype step = stride / static_cast<qsizetype>(sizeof(QRgb));
    const int width = r.width();
    for (int rows = r.height(); rows > 0; --rows, line += step) {
        // Inverting flips the colour and keeps the top byte full: 0xFF102030 becomes 0xFFEFDFCF.
        // Doing it twice restores the pixel, which rubber bands depend on.
        if (invert) {
            for (int i = 0; i < width; ++i)
                line[i] = ~line[i] | 0xFF000000u;
        } else if (width == 1) { // the columns of frames and bevels
            *line = pixel;
        } else {
            std::fill_n(line, width, pixel);
        }
    }
}
} // namespace

// Every surface of the layer (back buffers, bitmaps) is a 32-bit RGB image.
void DCImpl::Fill(const QRect& r, COLORREF color, bool invert) {
    if (r.isEmpty())
        return;
    const QRgb pixel = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
    // Tried before Drawable, which would make the buffer that this shortcut saves. Inverting needs
    // the pixels that are there, so it cannot take this way.
    if (!invert && FillPlain(r, pixel)) {
        dirty |= r;
        return;
    }
    if (!Drawable())
        return;
    switch (clipKind) {
    case ClipKind::None:
        FillPixels(*target, Device(r), pixel, invert);
        break;
    case ClipKind::Rect:
        if (!clipRect.isEmpty())
            FillPixels(*target, Device(r & clipRect), pixel, invert);
        break;
    case ClipKind::Region:
        // The rectangles of a QRegion do not overlap, so an inverted pixel is flipped once and not
        // back again.
        for (const QRect& part : clipRegion)
            FillPixels(*target, Device(r & part), pixel, invert);
        break;
    }
    // Takes the rectangle as asked for, before clipping, so `dirty` may be larger than the area
    // changed but not smaller.
    dirty |= r;
}

// A selected font that was deleted has no Impl and counts as none. The default font is made once
// per DC and kept, so its metrics and shapes are cached like those of any other.
FontImpl& DCImpl::CurrentFont() {
    if (font != nullptr && font->Impl() != nullptr)
        return *font->Impl();
    if (!defaultFont) {
        defaultFont = std::make_unique<FontImpl>();
        defaultFont->font = DefaultGuiFont();
    }
    return *defaultFont;
}

// ---- text shapes ----

namespace {
// Enough for every label of a full-screen map at the highest density.
constexpr std::size_t kMaxShapes = 8192;
} // namespace

// Measuring is what first matches the font to an installed face, so it is put off until a text is
// measured or drawn.
const QFontMetrics& FontImpl::Metrics() {
    if (!metrics) {
        WaitForFontSetup();
        metrics.emplace(font);
    }
    return *metrics;
}

TextShape& FontImpl::Shape(const std::string& text) {
    auto it = shapes.find(text);
    if (it != shapes.end())
        return it->second;
    // A full cache is emptied as a whole, which kills references returned earlier. Callers should
    // hold only the shape from their latest call.
    if (shapes.size() >= kMaxShapes)
        shapes.clear();
    TextShape& shape = shapes[text];
    shape.advance = Metrics().horizontalAdvance(FromLocal8(text));
    return shape;
}

// The glyphs as the painter's own text drawing places them: one line, left to right, in the
// font as the surface resolves it.
const QList<QGlyphRun>& FontImpl::Runs(TextShape& shape, const std::string& text,
                                       QPaintDevice* device) {
    const int dpi = device->logicalDpiY();
    // The layout depends on the surface's resolution, so runs are reused only for the same dpi;
    // drawing the text on a surface of another dpi lays it out anew and replaces them.
    if (shape.dpi == dpi)
        return shape.runs;
    QTextLayout layout(FromLocal8(text), font, device);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        // Raises the line by its ascent so that its baseline lies at y = 0, the origin from which
        // TextOut places the runs.
        line.setPosition(QPointF(0, -line.ascent()));
    }
    layout.endLayout();
    shape.runs = layout.glyphRuns();
    shape.dpi = dpi;
    return shape.runs;
}

// ---- CDC ----

CDC::CDC() : m_impl(std::make_unique<DCImpl>()) {}
// Takes the DC off its surface's list; otherwise EndDCs would later call a destroyed object. For
// window DCs End has already run, and the repeat does nothing.
CDC::~CDC() {
    m_impl->End();
}

// The DC is left without a surface, so drawing fails until a bitmap is selected. The DC given as a
// model is not looked at.
bool CDC::CreateCompatibleDC(CDC*) {
    m_impl->End();
    return true;
}

bool CDC::DeleteDC() {
    m_impl->End();
    m_impl->bitmap = nullptr;
    return true;
}

// Only the pointer is kept, so the object must live as long as it is selected. The old one is
// returned for the caller to put back; pens and fonts work the same way.
CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_impl->brush;
    m_impl->brush = brush;
    return old;
}

CPen* CDC::SelectObject(CPen* pen) {
    CPen* old = m_impl->pen;
    m_impl->pen = pen;
    return old;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* old = m_impl->font;
    m_impl->font = font;
    return old;
}

// Selecting a bitmap is what gives a memory DC its surface. Null, or a bitmap without an image,
// detaches it. The bitmap's own list gets the DC, so deleting the bitmap while selected ends the
// drawing first.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* old = m_impl->bitmap;
    m_impl->bitmap = bitmap;
    BitmapImpl* image = bitmap != nullptr ? bitmap->Impl() : nullptr;
    if (image != nullptr)
        m_impl->Begin(&image->image, &image->openDCs);
    else
        m_impl->End();
    return old;
}

CPalette* CDC::SelectPalette(CPalette* palette, bool) {
    CPalette* old = m_impl->palette;
    m_impl->palette = palette;
    return old;
}

UINT CDC::RealizePalette() {
    return 0;
}

// The region counts as the one rectangle GetRect gives. Null or an invalid region removes the
// caller's clip, while a paint's base clip stays in force. The result speaks of the caller's clip
// alone, not of its overlap with the invalid area.
int CDC::SelectClipRgn(CRgn* region) {
    if (region == nullptr || !region->IsValid()) {
        m_impl->hasUserClip = false;
    } else {
        m_impl->hasUserClip = true;
        m_impl->userClip = ToQRect(region->GetRect());
    }
    m_impl->ApplyClip();
    return m_impl->hasUserClip && m_impl->userClip.isEmpty() ? NULLREGION : SIMPLEREGION;
}

void CDC::FillRect(const CRect* rect, CBrush* brush) {
    if (rect == nullptr || brush == nullptr || !brush->IsValid())
        return;
    m_impl->Fill(ToQRect(*rect), brush->GetColor());
}

void CDC::FrameRect(const CRect* rect, CBrush* brush) {
    if (rect == nullptr || brush == nullptr || !brush->IsValid() || rect->IsRectEmpty())
        return;
    // The frame lies inside the rectangle, whose right and bottom are exclusive: (0, 0, 10, 5)
    // fills columns 0 and 9 and rows 0 and 4. Corners are filled twice, which does no harm with a
    // plain colour.
    const CRect& r = *rect;
    COLORREF c = brush->GetColor();
    m_impl->Fill(QRect(r.left, r.top, r.Width(), 1), c);
    m_impl->Fill(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
    m_impl->Fill(QRect(r.left, r.top, 1, r.Height()), c);
    m_impl->Fill(QRect(r.right - 1, r.top, 1, r.Height()), c);
}

void CDC::FillSolidRect(const CRect* rect, COLORREF color) {
    if (rect != nullptr)
        m_impl->Fill(ToQRect(*rect), color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    m_impl->Fill(QRect(x, y, cx, cy), color);
}

void CDC::InvertRect(const CRect* rect) {
    if (rect != nullptr)
        m_impl->Fill(ToQRect(*rect), 0, true);
}

bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    // Asking for the surface first means that a pending window gets its buffer here even for a
    // plain fill, which FillRect might only record as a colour.
    if (!m_impl->Drawable())
        return false;
    QRect r(x, y, width, height);
    switch (rop) {
    case DSTINVERT:
        m_impl->Fill(r, 0, true);
        return true;
    case BLACKNESS:
        m_impl->Fill(r, RGB(0, 0, 0));
        return true;
    case WHITENESS:
        m_impl->Fill(r, RGB(255, 255, 255));
        return true;
    case PATCOPY:
        // Without a selected brush nothing is drawn, yet the call still counts as done.
        if (m_impl->brush != nullptr)
            m_impl->Fill(r, m_impl->brush->GetColor());
        return true;
    default:
        return false;
    }
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = m_impl->position;
    m_impl->position = CPoint(x, y);
    return old;
}

bool CDC::LineTo(int x, int y) {
    CPoint from = m_impl->position;
    // The position moves even when nothing can be drawn, so a following LineTo starts where it
    // should.
    m_impl->position = CPoint(x, y);
    if (!m_impl->Drawable())
        return false;
    const bool invert = m_impl->rop2 == R2_NOT;
    // Earlier changes are set aside so that `dirty` holds this line's area alone for the immediate
    // Show below; they are joined again at the end.
    const QRect before = m_impl->dirty;
    m_impl->dirty = QRect();
    COLORREF color = m_impl->pen != nullptr ? m_impl->pen->GetColor() : RGB(0, 0, 0);
    if (from.y == y) { // horizontal, end point left out
        // Left to right from 4 to 10 fills pixels 4 to 9. From 10 to 4 the range 4 to 10 shifts by
        // one and fills 5 to 10. Equal points give a width of 0 and draw nothing.
        int x0 = std::min(from.x, x), x1 = std::max(from.x, x);
        if (x < from.x)
            ++x0, ++x1; // drawn from right to left: the start pixel is included
        m_impl->Fill(QRect(x0, y, x1 - x0, 1), color, invert);
    } else if (from.x == x) {
        int y0 = std::min(from.y, y), y1 = std::max(from.y, y);
        if (y < from.y)
            ++y0, ++y1;
        m_impl->Fill(QRect(x, y0, 1, y1 - y0), color, invert);
    } else {
        // Bresenham's steps from the start point; the end point is left out, as above.
        int dx = std::abs(x - from.x), dy = -std::abs(y - from.y);
        int sx = from.x < x ? 1 : -1, sy = from.y < y ? 1 : -1;
        // `dy` is kept negative so that one error term serves both axes. From (0, 0) to (3, 1) it
        // starts at 3 - 1 = 2 and the loop draws (0, 0), (1, 0) and (2, 1), then stops on reaching
        // the end point.
        int err = dx + dy;
        for (int px = from.x, py = from.y; px != x || py != y;) {
            m_impl->Fill(QRect(px, py, 1, 1), color, invert);
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                px += sx;
            }
            if (e2 <= dx) {
                err += dx;
                py += sy;
            }
        }
    }
    // Inverted lines on a window are rubber bands and animation frames: they are shown at once,
    // each before whatever the caller does next (a sleep, the next frame).
    if (invert && m_impl->window != nullptr && !m_impl->hasBaseClip && !m_impl->dirty.isEmpty())
        m_impl->window->Show(m_impl->dirty);
    m_impl->dirty |= before;
    return true;
}

// LineTo is the reader of this mode, and it knows R2_NOT only; with any other value it draws in
// the pen's colour.
int CDC::SetROP2(int mode) {
    int old = m_impl->rop2;
    m_impl->rop2 = mode;
    return old;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop) {
    if (src == nullptr)
        return false;
    src->m_impl->Drawable(); // a paint DC's pending buffer is made to be read
    if (!m_impl->Drawable() || src->m_impl->target == nullptr)
        return false;
    // Other operations are left to PatBlt, which ignores the source's pixels and answers false for
    // codes it does not know.
    if (rop != SRCCOPY)
        return PatBlt(x, y, width, height, rop);
    QPainter& p = *m_impl->painter;
    // Source mode copies the pixels without blending. The mode belongs to the painter and outlasts
    // the call, so it is set back below for the glyphs that TextOut blends.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& source = *src->m_impl->target;
    // In the source's device pixels; the painter places them by the source's density, so a
    // picture made for the target's density lands pixel for pixel.
    const QRect from = src->m_impl->Device(QRect(srcX, srcY, width, height));
    if (&source == m_impl->target) { // within one surface: read the source before writing
        QImage piece = source.copy(from);
        // The copy needs the source's ratio again, or at scale 2 the painter would draw the piece
        // at twice its size.
        piece.setDevicePixelRatio(source.devicePixelRatio());
        p.drawImage(QPoint(x, y), piece);
    } else {
        p.drawImage(QPointF(x, y), source, QRectF(from));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_impl->dirty |= QRect(x, y, width, height);
    return true;
}

int CDC::SetBkMode(int mode) {
    int old = m_impl->bkMode;
    m_impl->bkMode = mode;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    COLORREF old = m_impl->bkColor;
    m_impl->bkColor = color;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    COLORREF old = m_impl->textColor;
    m_impl->textColor = color;
    return old;
}

UINT CDC::SetTextAlign(UINT align) {
    UINT old = m_impl->textAlign;
    m_impl->textAlign = align;
    return old;
}

bool CDC::TextOut(int x, int y, const std::string& text) {
    DCImpl& dc = *m_impl;
    if (!dc.Drawable())
        return false;
    FontImpl& font = dc.CurrentFont();
    const QFontMetrics& fm = font.Metrics();
    TextShape& shape = font.Shape(text);
    const QRect cell(x, y, shape.advance, fm.height());
    // The background goes in before the glyphs. Fill applies the recorded clip itself, so it needs
    // no help from the painter.
    if (dc.bkMode == OPAQUE)
        dc.Fill(cell, dc.bkColor);
    // Skips laying out and drawing glyphs that could not show; to the caller this is still a
    // success.
    if (dc.ClippedAway())
        return true;
    const QRgb pen = ToQColor(dc.textColor).rgb();
    // The pen is set only when the colour differs from the last one given to this painter, as many
    // labels in a row share one colour.
    if (dc.painterPen != pen) {
        dc.painter->setPen(QColor::fromRgb(pen));
        dc.painterPen = pen;
    }
    // `y` is the top of the text's cell, while glyph runs hang from their baseline: with y = 20
    // and an ascent of 11 the baseline is at 31.
    const QPointF baseline(x, y + fm.ascent());
    for (const QGlyphRun& run : font.Runs(shape, text, dc.target))
        dc.painter->drawGlyphRun(baseline, run);
    dc.dirty |= cell;
    return true;
}

// Needs no surface. It uses the same cached advance and height as TextOut, so the size measured is
// exactly the cell drawn.
CSize CDC::GetTextExtent(const std::string& text) {
    FontImpl& font = m_impl->CurrentFont();
    return CSize(font.Shape(text).advance, font.Metrics().height());
}

COLORREF CDC::GetPixel(int x, int y) const {
    // Drawable must come first: a pending DC has no target until then, and Bounds would be empty.
    if (!m_impl->Drawable() || !m_impl->Bounds().contains(x, y))
        return 0xFFFFFFFF;
    const int s = m_impl->scale;
    return FromQColor(QColor(m_impl->target->pixel(x * s, y * s)));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    m_impl->Fill(QRect(x, y, 1, 1), color);
    return color;
}

// ---- window DCs ----

CPaintDC::CPaintDC(CWnd* wnd) {
    WndImpl* w = wnd != nullptr ? wnd->Impl() : nullptr;
    if (w == nullptr || !w->canvas)
        return;
    // The clip has to be in place before Begin, which applies it to the new painter, and before
    // BeginPending, because Drawable and FillPlain read it.
    m_impl->hasBaseClip = true;
    m_impl->baseClip = w->invalid;
    m_impl->window = w;
    // Without a buffer the paint starts pending, so a window that is only erased in one colour
    // never needs one.
    if (w->backBuffer.isNull())
        m_impl->BeginPending(w);
    else
        m_impl->Begin(&w->backBuffer, &w->openDCs);
    if (w->eraseNeeded) {
        // Cleared before the call: if erasing makes the pending buffer, Drawable puts back the
        // flag as it found it, and that must be false by then.
        w->eraseNeeded = false;
        wnd->OnEraseBkgnd(this);
    }
}

CPaintDC::~CPaintDC() {
    // The window may have ended during the paint (then `window` is null).
    WndImpl* w = m_impl->window;
    m_impl->End();
    // The invalid area is forgotten only after the painting, since it served as the clip
    // throughout.
    if (w != nullptr)
        w->invalid = QRegion();
}

CWindowDC::CWindowDC(CWnd* wnd) {
    WndImpl* w = wnd != nullptr ? wnd->Impl() : nullptr;
    if (w == nullptr || !w->canvas)
        return;
    m_impl->window = w;
    // A window known to be of one colour can wait for its buffer; otherwise the buffer is made
    // now, so that drawing has real content beneath it.
    if (w->backBuffer.isNull() && w->plain) {
        m_impl->BeginPending(w);
        return;
    }
    w->EnsureBuffer();
    m_impl->Begin(&w->backBuffer, &w->openDCs);
}

CWindowDC::~CWindowDC() {
    WndImpl* w = m_impl->window;
    // The painter is finished before the buffer is flushed. A DC that drew nothing flushes
    // nothing.
    m_impl->End();
    if (w != nullptr && !m_impl->dirty.isEmpty())
        w->Flush(m_impl->dirty);
}

// ---- system colours ----

COLORREF GetSysColor(int index) {
    // Read from the palette at each call, so a changed desktop theme shows the next time a colour
    // is asked for. Unlisted indexes get the window background.
    const QPalette pal = QApplication::palette();
    switch (index) {
    case COLOR_WINDOW:
        return FromQColor(pal.color(QPalette::Base));
    case COLOR_WINDOWTEXT:
        return FromQColor(pal.color(QPalette::WindowText));
    case COLOR_BTNFACE:
        return FromQColor(pal.color(QPalette::Button));
    case COLOR_BTNSHADOW:
        return FromQColor(pal.color(QPalette::Dark));
    case COLOR_BTNTEXT:
        return FromQColor(pal.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT:
        return FromQColor(pal.color(QPalette::Light));
    case COLOR_3DDKSHADOW:
        return FromQColor(pal.color(QPalette::Shadow));
    case COLOR_3DLIGHT:
        return FromQColor(pal.color(QPalette::Midlight));
    default:
        return FromQColor(pal.color(QPalette::Window));
    }
}

CBrush* GetSysColorBrush(int index) {
    // The brushes belong to this table and live until the program ends. Each call sets the brush's
    // colour anew, which also changes what earlier pointers to it show; indexes 32 apart, such as
    // 1 and 33, share one brush.
    static std::array<CBrush, 32> brushes;
    CBrush& b = brushes[static_cast<size_t>(index) % brushes.size()];
    b.CreateSolidBrush(GetSysColor(index));
    return &b;
}
