/*
 * Pairs each CStatusBar with a StatusBarImpl, whose Qt widget does the painting. Create builds
 * both and passes them to AttachImpl. The text is held twice: as the caller's bytes in m_text and
 * as the QString the widget paints, and each side skips an unchanged text.
 */
#include "platform/StatusBar.h"

#include "platform/FontSetup.h"
#include "platform/WndImpl.h"

#include <QFontMetrics>
#include <QPainter>

QM_IMPLEMENT_DYNAMIC(CStatusBar, CWnd, 0xFFFF)

namespace {
constexpr int kMarginX = 6;
constexpr int kMarginY = 3;

class QmStatusBarWidget : public QWidget {
public:
    explicit QmStatusBarWidget(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::NoFocus);
        // Qt no longer clears the background with this set, so paintEvent must fill the whole
        // rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QString text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.fillRect(0, 0, width(), 1, palette().color(QPalette::Dark));
        p.fillRect(0, 1, width(), 1, palette().color(QPalette::Light));
        p.setPen(palette().color(QPalette::WindowText));
        // The top two pixel rows belong to the etched line; a bar 100 pixels wide leaves 88 for
        // text.
        const QRect room = rect().adjusted(kMarginX, 2, -kMarginX, 0);
        const QString shown = fontMetrics().elidedText(text, Qt::ElideMiddle, room.width());
        p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
};

// The text lives in the widget; the window title of a child is not shown anywhere.
struct StatusBarImpl : WndImpl {
    void SetText(const QString& text) override {
        // The cast holds because Create gives this impl no other kind of widget.
        auto* bar = static_cast<QmStatusBarWidget*>(widget);
        if (bar->text == text)
            return;
        bar->text = text;
        bar->update();
    }
    QString Text() const override { return static_cast<QmStatusBarWidget*>(widget)->text; }
};
} // namespace

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

bool CStatusBar::Create(CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new StatusBarImpl;
    impl->wnd = this;
    impl->widget = new QmStatusBarWidget(parent->Impl()->widget);
    CRect client;
    parent->GetClientRect(&client);
    WaitForFontSetup();
    // A font 16 pixels high gives 16 + 6 + 2 = 24, the last 2 for the etched line. GetBarHeight
    // repeats this sum, so change both together.
    const int height = QFontMetrics(impl->widget->font()).height() + 2 * kMarginY + 2;
    CREATESTRUCT cs = ChildCreateStruct(
        "", WS_CHILD | WS_VISIBLE,
        CRect(0, client.Height() - height, client.Width(), client.Height()), parent, id);
    return AttachImpl(impl, cs);
}

int CStatusBar::GetBarHeight() const {
    if (Impl() == nullptr)
        return 0;
    WaitForFontSetup();
    return QFontMetrics(Impl()->widget->font()).height() + 2 * kMarginY + 2;
}

void CStatusBar::SetText(const std::string& text) {
    if (text == m_text)
        return;
    m_text = text;
    SetWindowText(text);
}
