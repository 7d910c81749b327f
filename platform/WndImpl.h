// The Qt side of a CWnd: its widget and, for windows that draw themselves, the back buffer and
// the area still to be painted. Only the platform layer includes this header.
#pragma once

#include "platform/Wnd.h"

#include <QImage>
#include <QObject>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

struct DCImpl;

// Routes a foreign widget's (a control's) geometry and close events to its CWnd.
class WndEventFilter : public QObject {
public:
    explicit WndEventFilter(CWnd* wnd) : m_wnd(wnd) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWnd* m_wnd;
};

struct WndImpl {
    WndImpl() = default;
    WndImpl(const WndImpl&) = delete;
    WndImpl& operator=(const WndImpl&) = delete;
    // Ends every DC still drawing into the back buffer, so none draws into freed memory, and
    // cuts `notify`.
    virtual ~WndImpl();
    // The window text: a top-level window's caption, shown as given; controls show it their
    // own way.
    virtual void SetText(const QString& text);
    virtual QString Text() const;

    CWnd* wnd = nullptr;
    QWidget* widget = nullptr; // owned; deleted in DestroyWindow
    bool canvas = false;       // the window draws itself into `backBuffer`
    QImage backBuffer;
    // The client size (in the window's units) and density the buffer is for; the buffer itself
    // is made when something is first drawn at that size.
    QSize bufferSize;
    int bufferScale = 0;
    // While there is no buffer: the one colour all of the client shows, when a paint has
    // filled all of it with one (an empty view); none shows the white a new buffer starts with.
    std::optional<QRgb> plain;
    QRegion invalid; // waits for OnPaint
    bool eraseNeeded = false;
    bool showingOnly = false; // inside Show: the paint event only copies the buffer
    WndEventFilter* filter = nullptr;
    // A control's signal to its CWnd (a click, a double click); cut when the window ends, as a
    // widget deleted later could still send it.
    QMetaObject::Connection notify;
    std::vector<DCImpl*> openDCs; // the DCs drawing into `backBuffer` now
    // False once this WndImpl is gone; held by code that calls handlers which may end the window.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // The back buffer's device pixels per unit of the window: on a screen of higher density the
    // map's text and pictures use them all, while the drawing's coordinates stay the window's.
    int DeviceScale() const;
    // Makes the back buffer match the client size; a size change invalidates everything. A
    // buffer made for a plain client starts as the colour shown, with nothing invalidated.
    void EnsureBuffer();
    // Follows a change of the client size: everything is invalid and the old buffer goes, the
    // new one is made by the next drawing (a window sized a few times before its first paint
    // fills one buffer, not one per size). DCs drawing now get the new buffer at once.
    void FollowSize();
    // Shows a part of the back buffer on screen at once.
    void Flush(const QRect& r);
    // The same, showing the buffer as it is: a paint that is due does not run first.
    void Show(const QRect& r);
    // Runs OnPaint when something is invalid (the paint DC validates).
    void PaintPending();

    static CWnd* FromWidget(const QWidget* w);
};

// Marks a handler of a widget's event or signal as running: a window ended meanwhile has its
// widget deleted later, when the handler has returned.
class WndDispatchGuard {
public:
    WndDispatchGuard();
    ~WndDispatchGuard();
    WndDispatchGuard(const WndDispatchGuard&) = delete;
    WndDispatchGuard& operator=(const WndDispatchGuard&) = delete;
};

// The widget of a window that draws itself: shows its back buffer, passes input on.
class QmCanvas : public QWidget {
public:
    QmCanvas(WndImpl* impl, QWidget* parent);
    WndImpl* impl;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Keeps the top-level widget `window` above the window of `owner`, which has a window.
void KeepOver(QWidget* window, const CWnd* owner);
// Whether a control `self` can be made now: it has no window yet and its parent has one.
inline bool CanCreateChild(const CWnd* self, const CWnd* parent) {
    return !self->IsWindow() && parent != nullptr && parent->IsWindow();
}
// The creation record of a control: a child of `parent` at `rect` (parent client coordinates).
CREATESTRUCT ChildCreateStruct(const char* text, DWORD style, const CRect& rect, CWnd* parent,
                               UINT id);

// Conversions between the layer's types and Qt's.
inline QRect ToQRect(const CRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}
inline CRect FromQRect(const QRect& r) {
    return CRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}
inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}
QString FromLocal8(const std::string& s);
std::string ToLocal8(const QString& s);
