#include "platform/ToolBar.h"

#include "platform/DCImpl.h"

#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/WndImpl.h"
#include "res/ToolBarTable.h"

#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <memory>
#include <qdrawutil.h>

QM_IMPLEMENT_DYNAMIC(CToolBar, CWnd, 0xFFFF)

namespace {
constexpr int kLeftBorder = 4;
constexpr int kTopBorder = 4;
constexpr int kSeparatorWidth = 8;
constexpr int kButtonMargin = 7;

// The bar's background in the desktop's button face, with the etched bottom line.
class QmToolBarWidget : public QWidget {
public:
    QmToolBarWidget(QWidget* parent, bool bottomBorder)
        : QWidget(parent), m_bottomBorder(bottomBorder) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        if (m_bottomBorder) {
            p.fillRect(0, height() - 2, width(), 1, palette().color(QPalette::Dark));
            p.fillRect(0, height() - 1, width(), 1, palette().color(QPalette::Light));
        }
    }

private:
    bool m_bottomBorder;
};

// A button that shows its pressed (checked) state plainly: sunken into the bar, on a lighter
// dithered face, its picture one pixel down and right, as toolbar check buttons are drawn.
class QmToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!isChecked()) {
            QToolButton::paintEvent(e);
            return;
        }
        QPainter p(this);
        const QPalette& pal = palette();
        const QRect r = rect();
        p.fillRect(r, pal.color(QPalette::Button));
        p.fillRect(r.adjusted(2, 2, -2, -2), QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
        qDrawWinPanel(&p, r, pal, true);
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap picture = icon().pixmap(iconSize(), mode);
        const QPoint at((width() - iconSize().width()) / 2 + 1,
                        (height() - iconSize().height()) / 2 + 1);
        p.drawPixmap(at, picture);
    }
};

struct ToolBarImpl : WndImpl {
    std::vector<QToolButton*> buttons; // one per item; null for a separator
};

ToolBarImpl* ToolBarImplOf(const CWnd* wnd) {
    return static_cast<ToolBarImpl*>(wnd->Impl());
}

// The picture's black becomes the desktop's button text colour, as toolbar pictures follow
// the desktop's colours.
QImage AdaptToDesktop(QImage image, const QPalette& palette) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb text = palette.color(QPalette::ButtonText).rgba();
    if (text == qRgba(0, 0, 0, 255))
        return image;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == qRgba(0, 0, 0, 255))
                line[x] = text;
    }
    return image;
}

// A disabled button shows the dark parts of its image embossed: shadow over a highlight one
// pixel down and right (one pixel of the drawing: two device pixels in a picture at 2x).
QPixmap Embossed(const QImage& image, const QPalette& palette) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(image.size(), QImage::Format_ARGB32);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    const QRgb light = palette.color(QPalette::Light).rgba();
    const QRgb shadow = palette.color(QPalette::Dark).rgba();
    const int d = ImageScale(image);
    const int w = source.width();
    const int h = source.height();
    // Rows by pointer: a picture strip at two densities has some hundred thousand pixels, and
    // the pixel-by-pixel accessors made this a good part of the program's start-up.
    const auto dark = [](QRgb c) { return qAlpha(c) > 0 && qGray(c) < 0xC0; };
    for (int y = 0; y + d < h; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y + d));
        for (int x = 0; x + d < w; ++x)
            if (dark(from[x]))
                to[x + d] = light;
    }
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (dark(from[x]))
                to[x] = shadow;
    }
    return QPixmap::fromImage(out);
}

// A button's pictures, plain and embossed for a disabled button, from the bar's picture strip.
void AddPictures(QIcon& icon, const QImage& strip, const ToolBarResource& res, int index,
                 const QPalette& palette) {
    const int s = ImageScale(strip);
    QImage picture =
        strip.copy(index * res.imageWidth * s, 0, res.imageWidth * s, res.imageHeight * s);
    picture.setDevicePixelRatio(s);
    QPixmap normal = QPixmap::fromImage(picture);
    normal.setDevicePixelRatio(s);
    QPixmap disabled = Embossed(picture, palette);
    disabled.setDevicePixelRatio(s);
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
}

// The bar's pictures drawn for screens of double density, where the program has them: read
// when a button is first shown at more than one device pixel per unit, as most screens never
// need them.
struct DoubleDensityStrip {
    DoubleDensityStrip(const ToolBarResource* r, int count, const QPalette& colours)
        : res(r), buttons(count), palette(colours) {}
    const ToolBarResource* res;
    int buttons;
    QPalette palette;
    bool read = false;
    QImage strip; // null where the program has none

    const QImage& Get() {
        if (read)
            return strip;
        read = true;
        QImage fine = LoadResourceImage(res->bitmapId, 2);
        if (ImageScale(fine) == 2 && fine.width() >= 2 * buttons * res->imageWidth &&
            fine.height() >= 2 * res->imageHeight)
            strip = AdaptToDesktop(fine, palette);
        return strip;
    }
};

// A button's icon: its pictures at the drawing's size, and those of double density added the
// first time it is asked for more device pixels. Everything else is the plain icon's own.
class ButtonIconEngine : public QIconEngine {
public:
    ButtonIconEngine(QIcon icon, std::shared_ptr<DoubleDensityStrip> fine, int index)
        : m_icon(std::move(icon)), m_fine(std::move(fine)), m_index(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        if (painter->device() != nullptr && painter->device()->devicePixelRatio() > 1.0)
            AddFine();
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_icon.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_icon.pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        if (scale <= 1.0)
            return pixmap(size, mode, state);
        AddFine();
        return m_icon.pixmap(size / scale, scale, mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        m_icon.addPixmap(pixmap, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        AddFine();
        return m_icon.availableSizes(mode, state);
    }
    bool isNull() override { return m_icon.isNull(); }
    QIconEngine* clone() const override { return new ButtonIconEngine(*this); }

private:
    void AddFine() {
        if (m_fineAdded || !m_fine)
            return;
        m_fineAdded = true;
        const QImage& strip = m_fine->Get();
        if (!strip.isNull())
            AddPictures(m_icon, strip, *m_fine->res, m_index, m_fine->palette);
    }

    QIcon m_icon;
    std::shared_ptr<DoubleDensityStrip> m_fine;
    int m_index;
    bool m_fineAdded = false;
};
} // namespace

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

bool CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    CREATESTRUCT cs;
    cs.style = style | WS_CHILD;
    cs.hwndParent = parent;
    cs.id = id;
    CRect client;
    parent->GetClientRect(&client);
    // The width of the parent and room for one row of buttons, until the owner places the bar.
    cs.cx = client.Width();
    cs.cy = 30;
    if (!PreCreateWindow(cs))
        return false;
    auto* impl = new ToolBarImpl;
    impl->wnd = this;
    impl->widget = new QmToolBarWidget(parent->Impl()->widget, (style & CBRS_BORDER_BOTTOM) != 0);
    return AttachImpl(impl, cs);
}

bool CToolBar::LoadToolBar(UINT id) {
    if (!IsWindow())
        return false;
    const ToolBarResource* res = FindToolBarResource(static_cast<int>(id));
    if (res == nullptr)
        return false;
    QWidget* bar = Impl()->widget;
    QImage strip = LoadResourceImage(res->bitmapId);
    int buttons = 0;
    for (int i = 0; i < res->itemCount; ++i)
        if (res->items[i].command != 0)
            ++buttons;
    if (strip.isNull() || strip.width() < buttons * res->imageWidth ||
        strip.height() < res->imageHeight)
        return false;
    strip = AdaptToDesktop(strip, bar->palette());
    // The buttons show whichever pictures fit the screen they are on.
    auto fine = std::make_shared<DoubleDensityStrip>(res, buttons, bar->palette());

    ToolBarImpl* impl = ToolBarImplOf(this);
    for (QToolButton* b : impl->buttons)
        delete b;
    impl->buttons.clear();
    m_items.clear();
    // The pictures with their captions grow with the desktop's text; at the usual size they are
    // shown as drawn.
    const QSize shown(ScaledForDesktopText(res->imageWidth),
                      ScaledForDesktopText(res->imageHeight));
    m_buttonSize = CSize(shown.width() + kButtonMargin, shown.height() + kButtonMargin);

    int image = 0;
    for (int i = 0; i < res->itemCount; ++i) {
        const ToolBarItem& item = res->items[i];
        const int index = static_cast<int>(m_items.size());
        if (item.command == 0) {
            m_items.push_back(Item{0, TBBS_SEPARATOR, true});
            impl->buttons.push_back(nullptr);
            continue;
        }
        m_items.push_back(Item{item.command, TBBS_BUTTON, true});
        QIcon plain;
        AddPictures(plain, strip, *res, image, bar->palette());
        QIcon icon(new ButtonIconEngine(plain, fine, image));
        ++image;

        auto* button = new QmToolButton(bar);
        button->setIcon(icon);
        button->setIconSize(shown);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAccessibleName(QString::fromUtf8(item.caption));
        button->setFocusPolicy(Qt::NoFocus);
        button->setCheckable(true);
        CRect place;
        GetItemRect(index, &place);
        button->setGeometry(ToQRect(place));
        QObject::connect(button, &QToolButton::clicked, [this, index] { OnButtonClicked(index); });
        button->show();
        impl->buttons.push_back(button);
    }
    return true;
}

int CToolBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[i].id == id && id != 0)
            return i;
    return -1;
}

UINT CToolBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_items[index].id : 0;
}

// Items stand side by side from the left border, separators narrower than buttons.
void CToolBar::GetItemRect(int index, CRect* rect) const {
    *rect = CRect();
    if (index < 0 || index >= GetCount() || !IsWindow())
        return;
    int x = kLeftBorder;
    for (int i = 0; i < index; ++i)
        x += m_items[i].id == 0 ? kSeparatorWidth : m_buttonSize.cx;
    int w = m_items[index].id == 0 ? kSeparatorWidth : m_buttonSize.cx;
    *rect = CRect(x, kTopBorder, x + w, kTopBorder + m_buttonSize.cy);
}

UINT CToolBar::GetButtonStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_items[index].style : 0;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount() || m_items[index].id == 0)
        return;
    m_items[index].style = TBBS_BUTTON | (style & TBBS_PRESSED);
    ApplyState(index);
}

bool CToolBar::EnableButton(UINT id, bool enable) {
    int index = CommandToIndex(id);
    if (index < 0)
        return false;
    m_items[index].enabled = enable;
    ApplyState(index);
    return true;
}

bool CToolBar::IsButtonEnabled(UINT id) const {
    int index = CommandToIndex(id);
    return index >= 0 && m_items[index].enabled;
}

void CToolBar::ApplyState(int index) {
    if (!IsWindow())
        return;
    QToolButton* button = ToolBarImplOf(this)->buttons[index];
    if (button == nullptr)
        return;
    button->setEnabled(m_items[index].enabled);
    button->setChecked((m_items[index].style & TBBS_PRESSED) != 0);
}

void CToolBar::OnButtonClicked(int index) {
    if (index < 0 || index >= GetCount() || m_items[index].id == 0 || !m_items[index].enabled)
        return;
    // The click toggled the Qt button; its pressed state is ours to keep.
    ApplyState(index);
    UINT id = m_items[index].id;
    if (CWnd* owner = GetParent())
        owner->OnCommand(id);
}
