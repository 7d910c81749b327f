/*
 * Puts Win32-style windows on Qt widgets: each CWnd with a window holds a WndImpl, and Qt events
 * on its widget become calls to the CWnd's virtual handlers. A canvas draws into a back buffer:
 * invalid areas collect until a paint event or UpdateWindow runs OnPaint, and paintEvent then
 * copies the buffer to the screen. Windows begin in AttachImpl and end in EndWindow. A handler may
 * end its own window or delete its object, so event code raises a dispatch depth that postpones
 * widget deletion, and checks `impl` or the shared `alive` flag before going on.
 */
#include "platform/Wnd.h"

#include "platform/DC.h"
#include "platform/DCImpl.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <optional>

QM_IMPLEMENT_DYNAMIC(CWnd, CCmdTarget, 0xFFFF)

namespace {
// Windows without WS_CHILD, owned ones too, in order of creation. AttachImpl adds and EndWindow
// removes; the list owns nothing.
std::vector<CWnd*> g_topLevel;
// Widgets may not be deleted while one of their own event handlers is running.
int g_dispatchDepth = 0;

// Inside a paint, what is drawn is shown when the paint ends: a repaint there would recurse.
// Elsewhere, also inside other handlers (an animation runs inside a click), it is shown at once.
int g_paintDepth = 0;

// A count and not a flag: when a paint nested in another ends, Flush and Show must still see the
// outer one.
struct PaintGuard {
    PaintGuard() { ++g_paintDepth; }
    ~PaintGuard() { --g_paintDepth; }
    PaintGuard(const PaintGuard&) = delete;
    PaintGuard& operator=(const PaintGuard&) = delete;
};

// The modifier keys of the key event being handled; outside one, the keyboard's state.
std::optional<Qt::KeyboardModifiers> g_keyModifiers;

// The window whose SetWindowPos is moving and sizing it: its geometry is reported once, at the
// end, not once for the move and again for the size.
CWnd* g_positioning = nullptr;

// Qt's buttons() is the state after the event, so the release of the left button with Shift held
// gives MK_SHIFT alone.
UINT MouseFlags(const QMouseEvent* e) {
    UINT f = 0;
    if (e->buttons() & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        f |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

CPoint MousePoint(const QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    return CPoint(p.x(), p.y());
}

using MouseHandler = void (CWnd::*)(UINT, CPoint);

// Hands a button of the mouse to the window's handler for that button.
void DispatchMouse(WndImpl* impl, QMouseEvent* e, MouseHandler left, MouseHandler right) {
    // The widget can outlive its window until deleteLater takes effect; EndWindow has then cleared
    // the canvas's `impl`, and late events stop here.
    if (impl == nullptr)
        return;
    WndDispatchGuard guard;
    if (e->button() == Qt::LeftButton)
        (impl->wnd->*left)(MouseFlags(e), MousePoint(e));
    else if (e->button() == Qt::RightButton)
        (impl->wnd->*right)(MouseFlags(e), MousePoint(e));
}

// 0 means that the key has no code here; keyPressEvent then leaves the event to Qt.
UINT VirtualKey(int key) {
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_F5:
        return VK_F5;
    case Qt::Key_F10:
        return VK_F10;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Menu:
        return VK_APPS;
    default:
        // Qt numbers these keys by their ASCII capitals and digits, as Win32 does: Key_A and 'A'
        // are both 0x41, so the value passes unchanged.
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
            return static_cast<UINT>(key);
        return 0;
    }
}
} // namespace

// The bytes are read as UTF-8 whatever the locale is. The length is passed on, so a zero byte
// inside does not cut the text short.
QString FromLocal8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string ToLocal8(const QString& s) {
    return s.toUtf8().toStdString();
}

// While the depth is above 0, EndWindow hands widgets to deleteLater instead of deleting them
// under a running event handler.
WndDispatchGuard::WndDispatchGuard() {
    ++g_dispatchDepth;
}
WndDispatchGuard::~WndDispatchGuard() {
    --g_dispatchDepth;
}

void KeepOver(QWidget* window, const CWnd* owner) {
    QWidget* ownerWindow = owner->Impl()->widget->window();
    // Called for its side effect: winId makes the native window, without which windowHandle is
    // null. The owner's is not forced, so an owner without a native window gets no link.
    window->winId();
    if (window->windowHandle() != nullptr && ownerWindow->windowHandle() != nullptr)
        window->windowHandle()->setTransientParent(ownerWindow->windowHandle());
}

// Turns the edges of `rect` into a position and size: (10, 20, 110, 50) gives x 10, y 20, cx 100,
// cy 30. `text` is kept as a pointer and must live until the window is created.
CREATESTRUCT ChildCreateStruct(const char* text, DWORD style, const CRect& rect, CWnd* parent,
                               UINT id) {
    CREATESTRUCT cs;
    cs.lpszName = text;
    cs.style = style | WS_CHILD;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.hwndParent = parent;
    cs.id = id;
    return cs;
}

// ---- WndImpl ----

WndImpl::~WndImpl() {
    QObject::disconnect(notify);
    *alive = false;
    // A DC can outlive the window, so it must forget it first. Both steps run in the destructor's
    // body, while the back buffer the DCs draw on still exists.
    for (DCImpl* dc : openDCs)
        dc->window = nullptr;
    EndDCs(openDCs);
}

// A window title takes "[*]" for the place of its modified mark and shows it only doubled; the
// window text is a path or a name, where "[*]" is just text.
void WndImpl::SetText(const QString& text) {
    QString title = text;
    widget->setWindowTitle(title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

// Undoes the doubling of SetText: "a[*]b" is stored as "a[*][*]b" and read back as "a[*]b".
QString WndImpl::Text() const {
    QString title = widget->windowTitle();
    return title.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
}

// Climbs from `w` to the nearest canvas that still has a window. Canvases whose window has ended
// are passed over, and a null `w` gives null.
CWnd* WndImpl::FromWidget(const QWidget* w) {
    for (; w != nullptr; w = w->parentWidget())
        if (auto* c = dynamic_cast<const QmCanvas*>(w); c != nullptr && c->impl != nullptr)
            return c->impl->wnd;
    return nullptr;
}

// Whole numbers only, and at least 1: a ratio of 1.25 gives 1, 1.5 gives 2. The back buffer's
// pixel size is the widget's size times this.
int WndImpl::DeviceScale() const {
    return std::max(1, qRound(widget->devicePixelRatioF()));
}

// Makes the back buffer match the widget's size and scale; a matching one is kept with its pixels.
// A 200 x 100 widget at scale 2 gets an image of 400 x 200 pixels.
void WndImpl::EnsureBuffer() {
    if (!canvas)
        return;
    QSize size = widget->size();
    const int scale = DeviceScale();
    if (backBuffer.size() == size * scale && ImageScale(backBuffer) == scale &&
        !backBuffer.isNull())
        return;
    // DCs open on the old image go on drawing into the new one.
    std::vector<DCImpl*> drawing = openDCs;
    // The DCs must let go of the old image before it is replaced. `drawing` is a copy because
    // EndDCs is handed the list itself.
    EndDCs(openDCs);
    // What the client shows goes on: the colour of a plain one, else the white of a new one.
    const bool shown = plain.has_value() && size == bufferSize && scale == bufferScale;
    // At least 1 x 1 even for an empty widget, since nothing can be painted on a null image.
    backBuffer = QImage(size.expandedTo(QSize(1, 1)) * scale, QImage::Format_RGB32);
    // With the ratio set, painters on the image use the widget's coordinates and not its pixels.
    backBuffer.setDevicePixelRatio(scale);
    backBuffer.fill(shown ? QColor::fromRgb(*plain) : QColor(Qt::white));
    // The colour is in the image from here on; `plain` stands only for a client that has no
    // buffer.
    plain.reset();
    bufferSize = size;
    bufferScale = scale;
    for (DCImpl* dc : drawing)
        dc->Begin(&backBuffer, &openDCs);
    if (shown)
        return;
    // A buffer that does not carry on what was shown holds nothing of the window's content, so the
    // whole client has to be painted again.
    invalid = QRegion(QRect(QPoint(0, 0), size));
    eraseNeeded = true;
}

// Drops the buffer when size or scale has changed and marks all of the client invalid. No new
// image is made until something draws, so a window being resized does not allocate one for each
// step.
void WndImpl::FollowSize() {
    if (!canvas)
        return;
    // An open DC needs an image to draw on at once, so here the buffer is replaced and not just
    // dropped.
    if (!openDCs.empty()) {
        EnsureBuffer();
        return;
    }
    const QSize size = widget->size();
    const int scale = DeviceScale();
    if (size == bufferSize && scale == bufferScale)
        return;
    backBuffer = QImage();
    plain.reset();
    bufferSize = size;
    bufferScale = scale;
    invalid = QRegion(QRect(QPoint(0, 0), size));
    eraseNeeded = true;
}

// Goes through paintEvent, which also runs OnPaint for whatever is invalid; Show only copies the
// buffer. Hidden windows and calls during a paint get a queued update instead.
void WndImpl::Flush(const QRect& r) {
    if (widget->isVisible() && g_paintDepth == 0)
        widget->repaint(r);
    else
        widget->update(r);
}

void WndImpl::Show(const QRect& r) {
    if (!widget->isVisible() || g_paintDepth != 0) {
        widget->update(r);
        return;
    }
    // With the flag set paintEvent skips PaintPending, so what is drawn appears while the invalid
    // region waits for a later paint.
    showingOnly = true;
    widget->repaint(r);
    showingOnly = false;
}

// Runs OnPaint if something is invalid. The caller must check afterwards whether the window still
// exists.
void WndImpl::PaintPending() {
    if (!canvas || invalid.isEmpty())
        return;
    WndDispatchGuard guard; // the window may end in its own paint
    PaintGuard painting;
    // A copy of the shared pointer: the destructor of WndImpl sets the flag to false, and the copy
    // keeps it readable after this object has gone.
    std::shared_ptr<bool> stillAlive = alive;
    wnd->OnPaint();
    if (!*stillAlive)
        return;
    invalid = QRegion(); // a handler without a paint DC must not cause endless paints
    eraseNeeded = false;
}

bool WndEventFilter::eventFilter(QObject* watched, QEvent* event) {
    WndDispatchGuard guard; // the handlers may end the window whose event this is
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        m_wnd->SyncGeometry();
        break;
    case QEvent::Close:
        // An accepted close would make Qt hide the widget by itself. Whether the window ends is
        // for OnClose to decide, and returning true keeps the event from the widget.
        event->ignore();
        m_wnd->OnClose();
        return true;
    default:
        break;
    }
    // The filter and `watched` still exist even if SyncGeometry's handlers ended the window,
    // because the guard made EndWindow use deleteLater.
    return QObject::eventFilter(watched, event);
}

// ---- QmCanvas ----

QmCanvas::QmCanvas(WndImpl* i, QWidget* parent) : QWidget(parent), impl(i) {
    // paintEvent covers its whole rectangle from the buffer or with one colour, so Qt need not
    // clear the background first, which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt reports moves only while a button is held, and OnMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
}

void QmCanvas::paintEvent(QPaintEvent* e) {
    if (impl == nullptr)
        return;
    WndDispatchGuard guard;
    PaintGuard painting;
    // Comes before the painting, so that OnPaint meets the present size and a resize not yet seen
    // is painted in this same event.
    impl->FollowSize();
    if (!impl->showingOnly)
        impl->PaintPending();
    // OnPaint may have ended the window. EndWindow then cleared `impl`, while the guard keeps this
    // widget itself alive.
    if (impl == nullptr)
        return;
    QPainter p(this);
    // A window without a buffer shows its one colour, or, having drawn nothing yet, the white
    // a new buffer starts with.
    if (impl->backBuffer.isNull()) {
        p.fillRect(e->rect(), impl->plain ? QColor::fromRgb(*impl->plain) : QColor(Qt::white));
        return;
    }
    // The source rectangle is in image pixels: at scale 2 the area at (10, 20) of 30 x 40 is read
    // from (20, 40), 60 x 80.
    p.drawImage(e->rect(), impl->backBuffer, ScaledRect(e->rect(), ImageScale(impl->backBuffer)));
}

void QmCanvas::resizeEvent(QResizeEvent*) {
    if (impl == nullptr)
        return;
    WndDispatchGuard guard;
    // Not left to SyncGeometry alone, which returns early while SetWindowPos is at work on this
    // window.
    impl->FollowSize();
    impl->wnd->SyncGeometry();
}

void QmCanvas::moveEvent(QMoveEvent*) {
    if (impl == nullptr)
        return;
    WndDispatchGuard guard;
    impl->wnd->SyncGeometry();
}

void QmCanvas::closeEvent(QCloseEvent* e) {
    // Ignored in every case, so Qt does not hide the widget; only the handlers below can end the
    // window.
    e->ignore();
    if (impl == nullptr)
        return;
    WndDispatchGuard guard;
    if (isEnabled())
        impl->wnd->OnClose();
    else
        impl->wnd->OnCloseDisabled();
}

void QmCanvas::mousePressEvent(QMouseEvent* e) {
    DispatchMouse(impl, e, &CWnd::OnLButtonDown, &CWnd::OnRButtonDown);
}

void QmCanvas::mouseReleaseEvent(QMouseEvent* e) {
    DispatchMouse(impl, e, &CWnd::OnLButtonUp, &CWnd::OnRButtonUp);
}

// The right button has no double click: its second press is a press.
void QmCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    DispatchMouse(impl, e, &CWnd::OnLButtonDblClk, &CWnd::OnRButtonDown);
}

void QmCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (impl == nullptr)
        return;
    WndDispatchGuard guard;
    impl->wnd->OnMouseMove(MouseFlags(e), MousePoint(e));
}

void QmCanvas::leaveEvent(QEvent*) {
    if (impl == nullptr)
        return;
    WndDispatchGuard guard;
    impl->wnd->OnMouseLeave();
}

void QmCanvas::keyPressEvent(QKeyEvent* e) {
    if (impl == nullptr)
        return;
    UINT vk = VirtualKey(e->key());
    if (vk == 0) {
        // The base class ignores the event, and Qt then offers the key to the parent widget.
        QWidget::keyPressEvent(e);
        return;
    }
    WndDispatchGuard guard;
    // The handler may run a nested event loop in which other keys arrive; the outer event's
    // modifiers are put back after it. Nothing of `impl` is used after OnKeyDown, which may end
    // the window.
    std::optional<Qt::KeyboardModifiers> outer = g_keyModifiers;
    g_keyModifiers = e->modifiers();
    impl->wnd->OnKeyDown(vk, static_cast<UINT>(e->isAutoRepeat() ? 1 : 0), 0);
    g_keyModifiers = outer;
}

// Answers for Shift and Control only; other keys give 0. A key held down sets the top bit, which
// makes the result negative, so both `< 0` and `& 0x8000` work as tests.
short GetKeyState(int virtualKey) {
    const Qt::KeyboardModifiers mods =
        g_keyModifiers ? *g_keyModifiers : QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    if (virtualKey == static_cast<int>(VK_SHIFT))
        down = (mods & Qt::ShiftModifier) != 0;
    else if (virtualKey == static_cast<int>(VK_CONTROL))
        down = (mods & Qt::ControlModifier) != 0;
    return down ? static_cast<short>(0x8000) : 0;
}

// ---- CWnd ----

CWnd::CWnd() = default;

// Only the CWnd part of the object is left here, so no override of OnDestroy or PostNcDestroy
// could run: the window ends without them. A class whose OnDestroy must run at the object's end
// ends its window in its own destructor, as CDialog does.
CWnd::~CWnd() {
    if (m_impl != nullptr)
        EndWindow(false);
    for (CWnd* child : m_children)
        child->m_parent = nullptr;
}

// This is the live list. A caller whose loop runs handlers must copy it first, as they may create
// or end windows.
const std::vector<CWnd*>& CWnd::TopLevelWindows() {
    return g_topLevel;
}

bool CWnd::Create(const char* className, const char* windowName, DWORD style, const CRect& rect,
                  CWnd* parent, UINT id) {
    return CreateEx(0, className, windowName, style, rect.left, rect.top, rect.Width(),
                    rect.Height(), parent, id);
}

bool CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int cx, int cy, CWnd* parent, UINT id) {
    // One window at a time for each object, and none before the QApplication, without which Qt
    // cannot make widgets.
    if (m_impl != nullptr || QApplication::instance() == nullptr)
        return false;
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = style;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = parent;
    cs.id = id;
    if (!PreCreateWindow(cs))
        return false;
    // Read after PreCreateWindow, which may have changed the style or the parent.
    bool child = (cs.style & WS_CHILD) != 0;
    if (child && (cs.hwndParent == nullptr || !cs.hwndParent->IsWindow()))
        return false;

    // Belongs to this object once attached; EndWindow deletes it, also when OnCreate refuses the
    // window.
    auto* impl = new WndImpl;
    impl->wnd = this;
    impl->canvas = true;
    // Only a child lies in its parent's widget; an owned top-level window goes its own way.
    impl->widget = new QmCanvas(impl, child ? cs.hwndParent->m_impl->widget : nullptr);
    return AttachImpl(impl, cs);
}

// Shared by canvases and other widgets. For WS_CHILD the parent must be an existing window, since
// it is used below without a check. On failure the window has ended, and `impl` with it.
bool CWnd::AttachImpl(WndImpl* impl, const CREATESTRUCT& cs) {
    bool child = (cs.style & WS_CHILD) != 0;
    QWidget* w = impl->widget;
    m_impl = impl;
    m_style = cs.style;
    m_exStyle = cs.dwExStyle;
    m_id = cs.id;
    // The parent of a child, but the owner of a top-level window; m_style tells which.
    m_parent = cs.hwndParent != nullptr && cs.hwndParent->IsWindow() ? cs.hwndParent : nullptr;
    if (!impl->canvas) {
        // A QmCanvas reports its own moves, resizes and closes; other widgets need the filter for
        // that.
        impl->filter = new WndEventFilter(this);
        w->installEventFilter(impl->filter);
    }

    if (child) {
        w->setGeometry(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0));
        m_parent->m_children.push_back(this);
    } else {
        Qt::WindowFlags flags = Qt::Window;
        if (cs.dwExStyle & WS_EX_TOOLWINDOW)
            flags = Qt::Tool;
        // WS_CAPTION is made of two bits, so the whole mask is compared: a border alone is no
        // caption. A caption without WS_SYSMENU gets a title but no buttons.
        if ((cs.style & WS_CAPTION) == WS_CAPTION && !(cs.style & WS_SYSMENU))
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // Set before KeepOver, as new flags can make Qt replace the native window that the owner
        // link is tied to.
        w->setWindowFlags(flags);
        if (cs.cx == CW_USEDEFAULT || cs.cy == CW_USEDEFAULT) {
            QSize avail = QGuiApplication::primaryScreen() != nullptr
                              ? QGuiApplication::primaryScreen()->availableSize()
                              : QSize(1280, 800);
            // Four fifths of the screen, at most 1100 x 760: 1280 x 800 gives 1024 x 640, and 1920
            // x 1080 gives 1100 x 760.
            w->resize(std::min(1100, avail.width() * 4 / 5), std::min(760, avail.height() * 4 / 5));
        } else {
            w->resize(std::max(cs.cx, 0), std::max(cs.cy, 0));
        }
        if (cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT)
            w->move(cs.x, cs.y);
        if (m_parent != nullptr)
            KeepOver(w, m_parent);
        g_topLevel.push_back(this);
    }
    if (cs.lpszName != nullptr)
        SetWindowText(cs.lpszName);
    if (cs.style & WS_DISABLED)
        w->setEnabled(false);
    impl->FollowSize();
    QPoint pos = w->pos();
    // The starting geometry is reported by the direct OnSize and OnMove below; with it stored
    // here, Qt's own events for the same geometry find no change.
    m_lastRect = CRect(pos.x(), pos.y(), pos.x() + w->width(), pos.y() + w->height());

    CREATESTRUCT copy = cs;
    if (OnCreate(&copy) == -1) {
        m_failedCreation = true; // a failed creation does not end the object
        DestroyWindow();
        m_failedCreation = false;
        return false;
    }
    // OnCreate may have ended the window itself and still have returned success.
    if (m_impl == nullptr)
        return false;
    OnSize(SIZE_RESTORED, w->width(), w->height());
    OnMove(pos.x(), pos.y());
    if (child && m_parent != nullptr && m_parent->IsWindow())
        m_parent->OnParentNotify(MAKELPARAM(WM_CREATE, static_cast<int>(m_id)),
                                 reinterpret_cast<LPARAM>(this));
    // Shown last, so that the first paint finds OnCreate and OnSize done. The handlers above may
    // have ended the window.
    if (m_impl != nullptr && (m_style & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return m_impl != nullptr;
}

// False when there is no window or it is already ending. After true the object itself may be gone,
// if its PostNcDestroy deletes it.
bool CWnd::DestroyWindow() {
    return EndWindow(true);
}

// Ends the window; with `handlers` its own OnDestroy and PostNcDestroy run too.
bool CWnd::EndWindow(bool handlers) {
    // A handler of this very ending (OnDestroy, the parent's notification) may call again.
    if (m_impl == nullptr || m_destroying)
        return false;
    m_destroying = true;
    bool child = (m_style & WS_CHILD) != 0;
    // The parent hears of it while the child's window still exists, but not when the parent is
    // ending too.
    if (child && m_parent != nullptr && m_parent->IsWindow() && !m_parent->m_destroying)
        m_parent->OnParentNotify(MAKELPARAM(WM_DESTROY, static_cast<int>(m_id)),
                                 reinterpret_cast<LPARAM>(this));
    // Runs before the children go, so a handler can still read them.
    if (handlers)
        OnDestroy();
    DestroyChildren();
    DestroyOwnedWindows();
    if (m_parent != nullptr && child) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = nullptr; // an owner too: it may go before this object
    g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), this), g_topLevel.end());

    WndImpl* impl = m_impl;
    // Cleared before hide and the deletion below, whose Qt events would otherwise reach handlers
    // of a window half taken down.
    m_impl = nullptr;
    if (auto* canvas = dynamic_cast<QmCanvas*>(impl->widget))
        canvas->impl = nullptr;
    if (impl->filter != nullptr)
        impl->widget->removeEventFilter(impl->filter);
    impl->widget->hide();
    if (g_dispatchDepth > 0) {
        // Taken out of its parent, so that the parent's deletion cannot take it along while its
        // handler is running.
        impl->widget->setParent(nullptr);
        impl->widget->deleteLater();
        if (impl->filter != nullptr)
            impl->filter->deleteLater();
    } else {
        delete impl->widget;
        delete impl->filter;
    }
    delete impl;
    m_destroying = false;
    // The last use of the object, as an override may delete it. After a failed creation it is
    // skipped: the object stays with whoever called for the window.
    if (handlers && !m_failedCreation)
        PostNcDestroy();
    return true;
}

void CWnd::DestroyChildren() {
    // The list is read anew each round, because the handlers run by DestroyWindow may change it.
    while (!m_children.empty()) {
        CWnd* child = m_children.back();
        // A child whose window ended has left the list and may have deleted its object.
        if (child->DestroyWindow() && (m_children.empty() || m_children.back() != child))
            continue;
        // Reached when DestroyWindow refused, as for a child already ending further up the call
        // stack. Without the removal the loop would never finish.
        m_children.pop_back();
        child->m_parent = nullptr;
    }
}

void CWnd::DestroyOwnedWindows() {
    // Searches from the start each time: ending one window can change g_topLevel and leave
    // iterators invalid.
    for (;;) {
        auto owned = std::find_if(g_topLevel.begin(), g_topLevel.end(),
                                  [this](const CWnd* w) { return w->m_parent == this; });
        if (owned == g_topLevel.end())
            return;
        CWnd* window = *owned;
        // Cleared first, so that a window that refuses to end is not found again for ever.
        window->m_parent = nullptr;
        window->DestroyWindow(); // may delete the object
    }
}

// Compares with the last reported rectangle, so the several events of one change, or a call
// without any, lead to one report at most.
void CWnd::SyncGeometry() {
    if (m_impl == nullptr || g_positioning == this)
        return;
    QWidget* w = m_impl->widget;
    QPoint pos = w->pos();
    CRect now(pos.x(), pos.y(), pos.x() + w->width(), pos.y() + w->height());
    if (now == m_lastRect)
        return;
    WINDOWPOS wp;
    wp.x = now.left;
    wp.y = now.top;
    wp.cx = now.Width();
    wp.cy = now.Height();
    // A move from (0, 0) to (10, 0) at the same size sets SWP_NOSIZE only, so OnMove runs and
    // OnSize does not.
    if (now.Width() == m_lastRect.Width() && now.Height() == m_lastRect.Height())
        wp.flags |= SWP_NOSIZE;
    if (now.left == m_lastRect.left && now.top == m_lastRect.top)
        wp.flags |= SWP_NOMOVE;
    // Stored before the handler runs: if that moves the window again, the nested call compares
    // with this state and does not repeat it.
    m_lastRect = now;
    if (m_impl->canvas)
        m_impl->FollowSize();
    OnWindowPosChanged(&wp);
}

// Changes the stored bits only, not the widget. A bit in both `remove` and `add` ends up set.
bool CWnd::ModifyStyle(DWORD remove, DWORD add) {
    const DWORD before = m_style;
    m_style = (m_style & ~remove) | add;
    return m_style != before;
}

// The window to place it behind is ignored; the stacking order stays as it is.
bool CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
    if (m_impl == nullptr)
        return false;
    QWidget* w = m_impl->widget;
    CWnd* outer = g_positioning;
    g_positioning = this;
    if (!(flags & SWP_NOMOVE))
        w->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
        // The size asked for includes the frame, but Qt's resize takes the inside. With a frame
        // adding 8 x 30, a request for 400 x 300 resizes to 392 x 270.
        QSize extra(0, 0);
        if (w->isWindow())
            extra = w->frameGeometry().size() - w->size();
        const QSize size(std::max(cx - extra.width(), 0), std::max(cy - extra.height(), 0));
        // A window of fixed size (a dialog without a sizing border) keeps a fixed size, the new
        // one.
        if (w->isWindow() && w->minimumSize() == w->maximumSize())
            w->setFixedSize(size);
        else
            w->resize(size);
    }
    // Must come before SyncGeometry, which does nothing while this window is marked. The outer
    // value matters when one window's handler positions another.
    g_positioning = outer;
    SyncGeometry();
    return true;
}

void CWnd::GetClientRect(CRect* rect) const {
    *rect = m_impl != nullptr ? CRect(0, 0, m_impl->widget->width(), m_impl->widget->height())
                              : CRect();
}

void CWnd::GetWindowRect(CRect* rect) const {
    if (m_impl == nullptr) {
        *rect = CRect();
        return;
    }
    QWidget* w = m_impl->widget;
    // In screen coordinates: a top-level window counts with its frame, a child without one by its
    // own area.
    if (w->isWindow()) {
        *rect = FromQRect(w->frameGeometry());
    } else {
        QPoint origin = w->mapToGlobal(QPoint(0, 0));
        *rect = CRect(origin.x(), origin.y(), origin.x() + w->width(), origin.y() + w->height());
    }
}

void CWnd::ScreenToClient(CPoint* p) const {
    if (m_impl == nullptr)
        return;
    QPoint q = m_impl->widget->mapFromGlobal(QPoint(p->x, p->y));
    *p = CPoint(q.x(), q.y());
}

void CWnd::ClientToScreen(CPoint* p) const {
    if (m_impl == nullptr)
        return;
    QPoint q = m_impl->widget->mapToGlobal(QPoint(p->x, p->y));
    *p = CPoint(q.x(), q.y());
}

// Neighbours follow the order of creation, not the stacking on screen, and hidden windows count. A
// window in neither list gives null.
CWnd* CWnd::GetWindow(UINT relation) const {
    if (relation == GW_CHILD)
        return m_children.empty() ? nullptr : m_children.front();
    const std::vector<CWnd*>& list =
        (m_style & WS_CHILD) && m_parent != nullptr ? m_parent->m_children : g_topLevel;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list.begin() ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

// Direct children only; with equal ids the one created first is found.
CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* child : m_children)
        if (static_cast<int>(child->m_id) == id)
            return child;
    return nullptr;
}

bool CWnd::ShowWindow(int cmd) {
    if (m_impl == nullptr)
        return false;
    QWidget* w = m_impl->widget;
    // A child that is not hidden itself counts as visible even while its parent is hidden, unlike
    // in IsWindowVisible.
    bool wasVisible = w->isVisible() || !w->isHidden();
    if (cmd == SW_HIDE) {
        w->hide();
        m_style &= ~WS_VISIBLE;
    } else {
        if (w->isWindow() && cmd == SW_SHOWNORMAL)
            w->showNormal();
        else
            w->show();
        m_style |= WS_VISIBLE;
    }
    return wasVisible;
}

bool CWnd::IsWindowVisible() const {
    return m_impl != nullptr && m_impl->widget->isVisible();
}

void CWnd::UpdateWindow() {
    if (m_impl == nullptr || !m_impl->canvas || m_impl->invalid.isEmpty())
        return;
    // The handlers may end the window and delete this object: only `impl` is used below.
    WndImpl* impl = m_impl;
    std::shared_ptr<bool> alive = impl->alive;
    if (impl->widget->isVisible() && g_paintDepth == 0) {
        impl->widget->repaint(impl->invalid.boundingRect());
        if (!*alive)
            return;
    }
    // A window not yet on screen is not painted by repaint: its back buffer is painted now and
    // shown when the window system asks for it.
    if (!impl->invalid.isEmpty()) {
        // Noted beforehand, because PaintPending empties the invalid region.
        QRect area = impl->invalid.boundingRect();
        impl->PaintPending();
        if (*alive)
            impl->widget->update(area);
    }
}

bool CWnd::EnableWindow(bool enable) {
    if (m_impl == nullptr)
        return false;
    // Qt also counts a widget as disabled when its parent is, so this can be true although
    // WS_DISABLED is not set in m_style.
    bool wasDisabled = !m_impl->widget->isEnabled();
    m_impl->widget->setEnabled(enable);
    if (enable)
        m_style &= ~WS_DISABLED;
    else
        m_style |= WS_DISABLED;
    return wasDisabled;
}

bool CWnd::IsWindowEnabled() const {
    return m_impl != nullptr && m_impl->widget->isEnabled();
}

CWnd* CWnd::SetFocus() {
    // Asked before the focus moves. Null when no widget of the program has it.
    CWnd* previous = WndImpl::FromWidget(QApplication::focusWidget());
    if (m_impl != nullptr)
        m_impl->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

bool CWnd::HasFocus() const {
    return m_impl != nullptr && m_impl->widget->hasFocus();
}

void CWnd::SetForegroundWindow() {
    if (m_impl == nullptr)
        return;
    // A child brings up the top-level window it lies in. Activation is a request that the window
    // system may turn down.
    m_impl->widget->window()->raise();
    m_impl->widget->window()->activateWindow();
}

void CWnd::BringWindowToTop() {
    SetForegroundWindow();
}

void CWnd::SetWindowText(const std::string& text) {
    if (m_impl != nullptr)
        m_impl->SetText(FromLocal8(text));
}

std::string CWnd::GetWindowText() const {
    return m_impl != nullptr ? ToLocal8(m_impl->Text()) : std::string();
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

void CWnd::SetDlgItemInt(int id, UINT value, bool isSigned) {
    // The same bits read two ways: 4294967295 is written as "-1" when signed.
    std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    SetDlgItemText(id, text);
}

void CWnd::Invalidate(bool erase) {
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(const CRect* rect, bool erase) {
    if (m_impl == nullptr || !m_impl->canvas)
        return;
    // Comes first, since a size change replaces the invalid region, and an area added before would
    // be lost in it.
    m_impl->FollowSize();
    QRect r = rect != nullptr ? ToQRect(*rect) : QRect(QPoint(0, 0), m_impl->widget->size());
    m_impl->invalid += r;
    // Once asked for, the erase stays due until the next paint, even if later calls do not want
    // it.
    m_impl->eraseNeeded = m_impl->eraseNeeded || erase;
    m_impl->widget->update(r);
}

bool CWnd::GetUpdateRect(CRect* rect) const {
    if (m_impl == nullptr || m_impl->invalid.isEmpty()) {
        if (rect != nullptr)
            *rect = CRect();
        return false;
    }
    // The bounding box may cover valid parts too: areas (0, 0, 10, 10) and (90, 90, 100, 100) give
    // (0, 0, 100, 100).
    if (rect != nullptr)
        *rect = FromQRect(m_impl->invalid.boundingRect());
    return true;
}

// The caller owns the DC and gives it back through ReleaseDC. Null without a window or for one
// that is no canvas.
CDC* CWnd::GetDC() {
    if (m_impl == nullptr || !m_impl->canvas)
        return nullptr;
    return new CWindowDC(this);
}

void CWnd::ReleaseDC(CDC* dc) {
    delete dc;
}

bool CWnd::OnCommand(UINT id) {
    return OnCmdMsg(id);
}

bool CWnd::OnNotify(UINT, int) {
    return false;
}

bool CWnd::PreCreateWindow(CREATESTRUCT&) {
    return true;
}
int CWnd::OnCreate(CREATESTRUCT*) {
    return 0;
}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnMove(int, int) {}

// OnSize and OnMove are called from here, so an override that does not call this one stops both
// for later changes.
void CWnd::OnWindowPosChanged(WINDOWPOS* wp) {
    if (!(wp->flags & SWP_NOSIZE) && m_impl != nullptr)
        OnSize(SIZE_RESTORED, m_impl->widget->width(), m_impl->widget->height());
    if (!(wp->flags & SWP_NOMOVE))
        OnMove(wp->x, wp->y);
}

void CWnd::OnPaint() {
    CPaintDC dc(this);
}

bool CWnd::OnEraseBkgnd(CDC* dc) {
    // A negative value stands for no background colour; false tells that nothing was erased.
    if (m_background < 0)
        return false;
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, static_cast<COLORREF>(m_background));
    return true;
}

void CWnd::OnParentNotify(UINT, LPARAM) {}
void CWnd::OnClose() {
    DestroyWindow();
}
void CWnd::OnCloseDisabled() {}
void CWnd::OnDestroy() {}
void CWnd::PostNcDestroy() {}
void CWnd::OnActivateApp(bool, DWORD) {}
void CWnd::OnSysCommand(UINT, LPARAM) {}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnRButtonDown(UINT, CPoint) {}
void CWnd::OnRButtonUp(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnMouseLeave() {}
// A child window that does not take a key hands it to its parent, so that the keys of a frame
// act whichever of its children has the focus.
void CWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Passes from parent to parent until a handler takes the key or a top-level window is reached.
    // An owned top-level window does not hand its keys to its owner.
    if ((GetStyle() & WS_CHILD) != 0)
        if (CWnd* parent = GetParent())
            parent->OnKeyDown(key, repeat, flags);
}
