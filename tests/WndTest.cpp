// The window layer as the program relies on it: the children's z-order, parent notifications,
// position changes, destruction (also from inside a window's own handlers), the title text, and
// pixel-exact drawing into a window's back buffer.
#include "platform/Wnd.h"
#include "platform/DC.h"
#include "platform/FrameWnd.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The object and its window have separate lives: constructing a TopLevel makes no window, and Make
// can be called later, or again once a window has ended. Several tests rely on both.
struct TopLevel : CWnd {
    bool Make(int width = 200, int height = 100) {
        return CreateEx(0, nullptr, "Test", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, 0);
    }
};

// Without extra style bits the child is hidden, since WS_VISIBLE has to come in through `extra`.
// The id is what GetDlgItem looks up and what the parent's notifications carry.
struct Child : CWnd {
    bool Make(CWnd* parent, UINT id = 0, CRect rect = CRect(0, 0, 20, 10), DWORD extra = 0) {
        return Create(nullptr, nullptr, WS_CHILD | extra, rect, parent, id);
    }
};

// ---- z-order ----

TEST(Wnd, ChildrenStandInCreationOrder) {
    TopLevel parent;
    ASSERT_TRUE(parent.Make());
    // A window without children answers null here, so a loop over the children can start from
    // GW_CHILD without a separate test for emptiness.
    EXPECT_EQ(parent.GetWindow(GW_CHILD), nullptr);
    Child a, b, c;
    ASSERT_TRUE(a.Make(&parent, 1));
    ASSERT_TRUE(b.Make(&parent, 2));
    ASSERT_TRUE(c.Make(&parent, 3));
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &a);
    for (CWnd* w : {static_cast<CWnd*>(&a), static_cast<CWnd*>(&b), static_cast<CWnd*>(&c)}) {
        // First and last can be asked of any sibling, including the one that is itself first or
        // last; the answer does not depend on where the walk starts.
        EXPECT_EQ(w->GetWindow(GW_HWNDFIRST), &a);
        EXPECT_EQ(w->GetWindow(GW_HWNDLAST), &c);
        EXPECT_EQ(w->GetParent(), &parent);
    }
    EXPECT_EQ(a.GetWindow(GW_HWNDNEXT), &b);
    EXPECT_EQ(b.GetWindow(GW_HWNDNEXT), &c);
    EXPECT_EQ(c.GetWindow(GW_HWNDNEXT), nullptr);
    EXPECT_EQ(a.GetWindow(GW_HWNDPREV), nullptr);
    EXPECT_EQ(c.GetWindow(GW_HWNDPREV), &b);
    EXPECT_EQ(parent.GetDlgItem(2), &b);

    // Taking out the middle child has to join its neighbours: a's next becomes c. The ended child
    // must drop its own links as well, or a walk that starts from it would go on into the list it
    // has left.
    b.DestroyWindow();
    EXPECT_EQ(a.GetWindow(GW_HWNDNEXT), &c);
    EXPECT_EQ(b.GetWindow(GW_HWNDNEXT), nullptr);
    // Now the head goes, so the parent's first child has to move on to c, which is then first and
    // last at once.
    a.DestroyWindow();
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &c);
    EXPECT_EQ(c.GetWindow(GW_HWNDFIRST), &c);
    EXPECT_EQ(c.GetWindow(GW_HWNDLAST), &c);
    EXPECT_EQ(parent.GetDlgItem(2), nullptr);
}

TEST(Wnd, ChildNeedsAParentWindow) {
    // The two refusals differ: a null parent, and a parent object that exists but has no window.
    // Both must leave the child without a window and still answer sibling queries with null.
    TopLevel parent; // no window yet
    Child child;
    EXPECT_FALSE(child.Make(nullptr));
    EXPECT_FALSE(child.Make(&parent));
    EXPECT_FALSE(child.IsWindow());
    EXPECT_EQ(child.GetWindow(GW_HWNDNEXT), nullptr);
}

// ---- parent notifications ----

struct Notified {
    // The event is the low word of the notification's message and the id its high word, so an id
    // has 16 bits here.
    UINT event;
    UINT id;
    // Compared as an address and never followed, because one of the children recorded in this way
    // has been deleted by the time the list is checked.
    CWnd* child;
    friend bool operator==(const Notified&, const Notified&) = default;
};

struct NotifiedParent : TopLevel {
    std::vector<Notified> seen;
    // The child arrives as a CWnd pointer packed into the LPARAM, not as a window handle.
    void OnParentNotify(UINT message, LPARAM lParam) override {
        seen.push_back({LOWORD(message), HIWORD(message), reinterpret_cast<CWnd*>(lParam)});
    }
};

TEST(Wnd, ParentIsToldOfChildrenComingAndGoing) {
    NotifiedParent parent;
    ASSERT_TRUE(parent.Make());
    Child zero, tagged;
    ASSERT_TRUE(zero.Make(&parent, 0));
    // An id with its top bit set shows that the high word is read as unsigned: it must come back
    // as 0xBEEF, not as a negative number.
    ASSERT_TRUE(tagged.Make(&parent, 0xBEEF));
    auto gone = std::make_unique<Child>();
    ASSERT_TRUE(gone->Make(&parent, 42));
    // Kept before the reset, after which the smart pointer is null and could no longer say which
    // child the last notification should name.
    CWnd* goneAddress = gone.get();
    tagged.DestroyWindow();
    gone.reset(); // the object goes while its window exists
    // The whole list is compared, so a doubled or missing notification fails as surely as a wrong
    // one. `zero` has a creation entry but no destruction entry, because its window is still
    // there.
    EXPECT_EQ(parent.seen, (std::vector<Notified>{{WM_CREATE, 0, &zero},
                                                  {WM_CREATE, 0xBEEF, &tagged},
                                                  {WM_CREATE, 42, goneAddress},
                                                  {WM_DESTROY, 0xBEEF, &tagged},
                                                  {WM_DESTROY, 42, goneAddress}}));
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &zero);
    EXPECT_EQ(zero.GetWindow(GW_HWNDLAST), &zero);
}

// A top-level window made with a parent (its owner) ends with the owner's window, also when
// the owner's object goes, and is not taken along by the owner's widget.
TEST(Wnd, OwnedWindowEndsWithItsOwner) {
    // The owner's window ends in two ways, by a call to DestroyWindow or by the owner's
    // destructor, and the owned window must end with either.
    for (bool deleteOwner : {false, true}) {
        auto owner = std::make_unique<TopLevel>();
        ASSERT_TRUE(owner->Make());
        // A second top-level window without an owner guards against ending too much: it must
        // survive the owner's end.
        NotifiedParent unrelated;
        ASSERT_TRUE(unrelated.Make());
        CWnd owned;
        ASSERT_TRUE(owned.CreateEx(0, nullptr, "Owned", WS_POPUP | WS_CAPTION, 10, 10, 80, 60,
                                   owner.get(), 0));
        EXPECT_EQ(owned.GetParent(), owner.get());
        owned.SetWindowText("owned");
        if (deleteOwner)
            owner.reset();
        else
            owner->DestroyWindow();
        EXPECT_FALSE(owned.IsWindow());
        EXPECT_EQ(owned.GetParent(), nullptr);
        EXPECT_TRUE(unrelated.IsWindow());
    }
    // Ended before its owner, it no longer names the owner either.
    TopLevel owner;
    ASSERT_TRUE(owner.Make());
    CWnd owned;
    ASSERT_TRUE(owned.CreateEx(0, nullptr, "Owned", WS_POPUP, 0, 0, 10, 10, &owner, 0));
    owned.DestroyWindow();
    EXPECT_EQ(owned.GetParent(), nullptr);
}

// ---- position changes ----

struct Tracked : Child {
    // Copies are kept, not pointers, so that the values can be checked after the handler has
    // returned.
    std::vector<WINDOWPOS> changes;
    std::vector<CSize> sizes;
    std::vector<CPoint> moves;
    void OnWindowPosChanged(WINDOWPOS* wp) override {
        changes.push_back(*wp);
        // In Win32 the default handling of this message is what sends the size and move messages.
        // An override that leaves out the base call would cut OnSize and OnMove off.
        CWnd::OnWindowPosChanged(wp);
    }
    void OnSize(UINT, int cx, int cy) override { sizes.push_back(CSize(cx, cy)); }
    void OnMove(int x, int y) override { moves.push_back(CPoint(x, y)); }
    void Clear() {
        changes.clear();
        sizes.clear();
        moves.clear();
    }
};

TEST(Wnd, EveryChangeOfPositionOrSizeIsReportedOnce) {
    // Qt delivers geometry changes to a hidden widget later than to a visible one, so both states
    // are run against the same expectations.
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        TopLevel parent;
        ASSERT_TRUE(parent.Make(400, 300));
        if (visible)
            parent.ShowWindow(SW_SHOWNORMAL);
        Tracked w;
        // The rectangle is given by its edges: 11 - 1 and 22 - 2 make the 10 x 20 that the size
        // message must report.
        ASSERT_TRUE(w.Make(&parent, 0, CRect(1, 2, 11, 22), visible ? WS_VISIBLE : 0));
        EXPECT_EQ(w.sizes, (std::vector<CSize>{CSize(10, 20)})); // the creation's size message
        // Reports made during creation are dropped, so that the counts below belong to the calls
        // that follow.
        w.Clear();

        // Neither SWP_NOMOVE nor SWP_NOSIZE is passed and both parts differ from before, so one
        // report covers both, with one size and one move message.
        w.SetWindowPos(nullptr, 5, 6, 50, 60, SWP_NOZORDER);
        ASSERT_EQ(w.changes.size(), 1u);
        EXPECT_EQ(w.changes[0].flags & (SWP_NOMOVE | SWP_NOSIZE), 0u);
        EXPECT_EQ(w.changes[0].x, 5);
        EXPECT_EQ(w.changes[0].cy, 60);
        EXPECT_EQ(w.sizes, (std::vector<CSize>{CSize(50, 60)}));
        EXPECT_EQ(w.moves, (std::vector<CPoint>{CPoint(5, 6)}));

        w.Clear();
        // Three ways to change nothing: the same values again, the same size with the position
        // masked out, and the same position with the size masked out. The zeros in masked
        // arguments must be ignored, not taken as a new place or size.
        w.SetWindowPos(nullptr, 5, 6, 50, 60, SWP_NOZORDER); // no change
        w.SetWindowPos(nullptr, 0, 0, 50, 60, SWP_NOZORDER | SWP_NOMOVE);
        w.SetWindowPos(nullptr, 5, 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        EXPECT_TRUE(w.changes.empty());

        // A move, a resize and both at once. The flags in each report must name the part that did
        // not change, so the three reports yield two sizes and two moves: the first call adds no
        // size and the second no move.
        w.SetWindowPos(nullptr, 7, 8, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        w.SetWindowPos(nullptr, 0, 0, 30, 40, SWP_NOZORDER | SWP_NOMOVE);
        w.MoveWindow(9, 9, 31, 41);
        ASSERT_EQ(w.changes.size(), 3u);
        EXPECT_EQ(w.changes[0].flags & (SWP_NOMOVE | SWP_NOSIZE), SWP_NOSIZE);
        EXPECT_EQ(w.changes[1].flags & (SWP_NOMOVE | SWP_NOSIZE), SWP_NOMOVE);
        EXPECT_EQ(w.changes[2].flags & (SWP_NOMOVE | SWP_NOSIZE), 0u);
        EXPECT_EQ(w.sizes, (std::vector<CSize>{CSize(30, 40), CSize(31, 41)}));
        EXPECT_EQ(w.moves, (std::vector<CPoint>{CPoint(7, 8), CPoint(9, 9)}));

        // Showing a window whose geometry Qt held back reports nothing new.
        w.Clear();
        w.ShowWindow(SW_SHOW);
        // Gives Qt the chance to deliver the geometry events it put off while the widget was
        // hidden. They repeat a state that has been reported already and must not count as
        // changes.
        QApplication::processEvents();
        EXPECT_TRUE(w.changes.empty());
        CRect client;
        w.GetClientRect(&client);
        // The last MoveWindow asked for 31 x 41, and a child without a border has all of it as
        // client area.
        EXPECT_EQ(client, CRect(0, 0, 31, 41));
    }
}

TEST(Wnd, TopLevelChangeIsReportedOnceAlsoWhenTheWindowSystemConfirmsIt) {
    struct TrackedTop : Tracked {
        // Hides Child's Make, which would create a WS_CHILD window; the recording handlers of
        // Tracked are reused for a window without a parent.
        bool Make() {
            return CreateEx(0, nullptr, "Top", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, 0);
        }
    } w;
    ASSERT_TRUE(w.Make());
    w.ShowWindow(SW_SHOWNORMAL);
    // The events of the first showing have to be over before the lists are cleared, or they would
    // be counted with the change under test.
    QApplication::processEvents();
    w.Clear();
    w.SetWindowPos(nullptr, 40, 50, 320, 240, SWP_NOZORDER);
    QApplication::processEvents(); // the window system's own move and resize events
    ASSERT_EQ(w.changes.size(), 1u);
    EXPECT_EQ(w.changes[0].flags & (SWP_NOMOVE | SWP_NOSIZE), 0u);
    CRect client;
    w.GetClientRect(&client);
    // Compared with the client area and not with 320 x 240, so the check holds whether or not a
    // frame takes part of the outer size.
    EXPECT_EQ(w.sizes, (std::vector<CSize>{CSize(client.Width(), client.Height())}));
}

// ---- destruction ----

struct Recording : Child {
    // Not owned, and it must be set before the window ends, since both handlers follow it without
    // a test.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void OnDestroy() override { log->push_back("destroy " + tag); }
    void PostNcDestroy() override { log->push_back("gone " + tag); }
};

TEST(Wnd, DestroyWindowEndsTheChildrenToo) {
    // Declared before the windows, so it outlives the objects that hold its address.
    std::vector<std::string> log;
    struct Parent : TopLevel {
        std::vector<std::string>* log;
        void OnDestroy() override { log->push_back("destroy parent"); }
    } parent;
    parent.log = &log;
    ASSERT_TRUE(parent.Make());
    Recording a, b, grandchild;
    a.log = b.log = grandchild.log = &log;
    a.tag = "a";
    b.tag = "b";
    grandchild.tag = "grandchild";
    ASSERT_TRUE(a.Make(&parent));
    ASSERT_TRUE(b.Make(&parent));
    ASSERT_TRUE(grandchild.Make(&a));

    EXPECT_TRUE(parent.DestroyWindow());
    // The second call finds no window and says so with false; it must not run the handlers again,
    // which the count of log lines below would show.
    EXPECT_FALSE(parent.DestroyWindow());
    for (CWnd* w :
         {static_cast<CWnd*>(&a), static_cast<CWnd*>(&b), static_cast<CWnd*>(&grandchild)})
        EXPECT_FALSE(w->IsWindow());
    EXPECT_EQ(parent.GetWindow(GW_CHILD), nullptr);
    EXPECT_EQ(log.front(), "destroy parent"); // a parent hears of its end before its children
    // One line from the parent, which records OnDestroy alone, and two from each of the three
    // descendants: 1 + 3 * 2 = 7. Together with the search below this rules out repeats.
    EXPECT_EQ(log.size(), 7u);
    // The order among the descendants is left open; what counts is that every one of them got both
    // calls.
    for (const char* line :
         {"destroy a", "gone a", "destroy b", "gone b", "destroy grandchild", "gone grandchild"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;

    // The objects outlive their windows and can make new ones.
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(a.Make(&parent));
    // The new window starts with an empty list of children: a is first, and nothing of the earlier
    // a and b is left in it.
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &a);
}

// A child that deletes its own object when its window ends, as many window classes do.
struct SelfDeleting : Child {
    int* deleted;
    explicit SelfDeleting(int* counter) : deleted(counter) {}
    ~SelfDeleting() override { ++*deleted; }
    // Works just for objects made with new, and whoever ends the window may not touch the object
    // after this call. That is why the tests below create these children with new and never delete
    // them.
    void PostNcDestroy() override { delete this; }
};

TEST(Wnd, ObjectsMayGoInAnyOrder) {
    // Shared by both blocks, so the expected values add up: 2 after the first and 4 after the
    // second.
    int deleted = 0;
    {
        // Parent object first: the children's windows end with it, their objects stay.
        auto parent = std::make_unique<TopLevel>();
        ASSERT_TRUE(parent->Make());
        Child kept;
        ASSERT_TRUE(kept.Make(parent.get()));
        ASSERT_TRUE((new SelfDeleting(&deleted))->Make(parent.get()));
        ASSERT_TRUE((new SelfDeleting(&deleted))->Make(parent.get()));
        // The parent's destructor has to get through a list in which two children delete
        // themselves on the way and one stays, so the next child must not be read from one that is
        // already gone.
        parent.reset();
        EXPECT_EQ(deleted, 2);
        EXPECT_FALSE(kept.IsWindow());
        EXPECT_EQ(kept.GetParent(), nullptr);
    }
    {
        // Children's windows ended by their parent's DestroyWindow delete their objects.
        TopLevel parent;
        ASSERT_TRUE(parent.Make());
        auto* child = new SelfDeleting(&deleted);
        ASSERT_TRUE(child->Make(&parent));
        // Nested on purpose: the child and its own child both delete themselves during one
        // DestroyWindow call, so neither may be used once its PostNcDestroy has run.
        ASSERT_TRUE((new SelfDeleting(&deleted))->Make(child));
        parent.DestroyWindow();
        EXPECT_EQ(deleted, 4);
    }
}

// Destroys its window from inside one of its own handlers.
struct Reckless : CWnd {
    enum class When { Paint, Click, Close } when;
    bool deleteSelf;
    int* deleted;
    Reckless(When w, bool del, int* counter) : when(w), deleteSelf(del), deleted(counter) {}
    ~Reckless() override { ++*deleted; }
    void OnPaint() override {
        // This DC is destroyed at the end of OnPaint, after DestroyWindow and, with deleteSelf,
        // after the object itself may be gone. Its destructor therefore has to cope with a window
        // that ended while it was open.
        CPaintDC dc(this);
        if (when == When::Paint)
            DestroyWindow();
    }
    void OnLButtonDown(UINT, CPoint) override {
        if (when == When::Click)
            DestroyWindow();
    }
    // The base handler is not called, so a close request ends the window just in the Close case.
    void OnClose() override {
        if (when == When::Close)
            DestroyWindow();
    }
    void PostNcDestroy() override {
        // With deleteSelf off the object stays with the test, which can then ask it whether its
        // window is gone.
        if (deleteSelf)
            delete this;
    }
};

TEST(Wnd, WindowMayEndInsideItsOwnHandler) {
    for (auto when : {Reckless::When::Paint, Reckless::When::Click, Reckless::When::Close}) {
        for (bool visible : {false, true}) {
            for (bool deleteSelf : {false, true}) {
                // Counted anew for each of the 3 * 2 * 2 = 12 combinations.
                int deleted = 0;
                auto* w = new Reckless(when, deleteSelf, &deleted);
                ASSERT_TRUE(w->CreateEx(0, nullptr, "Reckless", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80,
                                        nullptr, 0));
                if (visible)
                    w->ShowWindow(SW_SHOWNORMAL);
                // Fetched before the event, because asking w for its widget is no longer possible
                // once the handler may have deleted w.
                QWidget* widget = w->Impl()->widget;
                if (when == Reckless::When::Paint) {
                    // UpdateWindow paints when something is invalid, so the area is marked first.
                    // This reaches OnPaint for the hidden window too.
                    w->Invalidate();
                    w->UpdateWindow();
                } else if (when == Reckless::When::Click) {
                    // The event is built by hand and sent directly, so the handler has run by the
                    // time sendEvent returns, with no real pointer and no visible window needed.
                    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(widget, &press);
                } else {
                    QCloseEvent close;
                    QApplication::sendEvent(widget, &close);
                }
                // A widget cannot be deleted while its own event is being handled, so Qt code puts
                // that off with deleteLater. Running such deletions here makes trouble in them
                // show in the combination that caused it.
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_EQ(deleted, deleteSelf ? 1 : 0);
                // Only in this branch may w still be used: with deleteSelf the pointer is dangling
                // by now.
                if (!deleteSelf) {
                    EXPECT_FALSE(w->IsWindow());
                    delete w;
                }
            }
        }
    }
}

// Handlers that end the window once more while it is ending: the second call does nothing.
struct EndsAgainInOnDestroy : Child {
    int destroys = 0;
    void OnDestroy() override {
        // Counted before the nested call, so a DestroyWindow that started over would show as a
        // second call of this handler.
        ++destroys;
        EXPECT_FALSE(DestroyWindow());
    }
};

struct EndsChildAgain : TopLevel {
    void OnParentNotify(UINT message, LPARAM lParam) override {
        if (LOWORD(message) == WM_DESTROY) {
            // The child is reached through the notification's pointer, so it must still be a valid
            // object while its parent is being told of its end.
            EXPECT_FALSE(reinterpret_cast<CWnd*>(lParam)->DestroyWindow());
        }
    }
};

TEST(Wnd, EndingAWindowThatIsEndingDoesNothing) {
    EndsChildAgain parent;
    ASSERT_TRUE(parent.Make());
    EndsAgainInOnDestroy child;
    ASSERT_TRUE(child.Make(&parent, 7));
    // The outer call still reports success, although two nested calls, one from the child's
    // handler and one from the parent's, were turned away on the way.
    EXPECT_TRUE(child.DestroyWindow());
    EXPECT_EQ(child.destroys, 1);
    EXPECT_FALSE(child.IsWindow());
    EXPECT_EQ(parent.GetWindow(GW_CHILD), nullptr);
}

// A window whose widget is not drawn by the layer, as controls are.
struct Control : CWnd {
    bool Make(CWnd* parent) {
        // Takes the place of CreateEx: the test supplies its own QWidget and ties it to this
        // object, then hands both to AttachImpl with the creation data. The back pointer and the
        // widget are set before that call.
        auto* impl = new WndImpl;
        impl->wnd = this;
        impl->widget = new QWidget(parent != nullptr ? parent->Impl()->widget : nullptr);
        CREATESTRUCT cs;
        cs.style = parent != nullptr ? WS_CHILD : 0;
        cs.hwndParent = parent;
        cs.cx = 30;
        cs.cy = 20;
        return AttachImpl(impl, cs);
    }
    int closes = 0;
    void OnClose() override {
        ++closes;
        // Ends the window while the widget is still inside the delivery of its own close event,
        // which is the situation the test below is about.
        DestroyWindow();
    }
};

TEST(Wnd, ControlMayEndWhileItsCloseIsHandled) {
    Control control;
    ASSERT_TRUE(control.Make(nullptr));
    control.ShowWindow(SW_SHOW);
    QCloseEvent close;
    // The control lives on the stack and outlasts its window, so its counter and its state can be
    // read after the widget is gone.
    QApplication::sendEvent(control.Impl()->widget, &close);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(control.closes, 1);
    EXPECT_FALSE(control.IsWindow());
}

// ---- window text ----

// Names on disk may hold "[*]", which a window title would otherwise take for its modified mark.
TEST(Wnd, TitleShowsTheTextAsGiven) {
    TopLevel w;
    ASSERT_TRUE(w.Make());
    // Asking for the id makes Qt create the native window although the widget is never shown;
    // without it windowHandle() would be null.
    w.Impl()->widget->winId();
    // Qt drops a single "[*]" from the title of an unmodified window and shows a doubled one as
    // one. Passed on unchanged, "/data/[*]/x" would appear as "/data//x" and "[*][*]" as "[*]".
    for (std::string text : {"/data/[*]/x", "[*][*]", "a [*] b [*]", "[[*]]*]", "plain"}) {
        w.SetWindowText(text);
        EXPECT_EQ(w.GetWindowText(), text);
        ASSERT_NE(w.Impl()->widget->windowHandle(), nullptr);
        // Checked on the native window's title, where Qt has already dealt with the mark;
        // GetWindowText alone would not show what a user sees.
        EXPECT_EQ(w.Impl()->widget->windowHandle()->title().toStdString(), text);
    }
}

// ---- drawing ----

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(200, 0, 0);
// Neither full nor zero, so that inverting it gives a value of its own, 255 - 180 = 75, which no
// other color of these tests has.
constexpr COLORREF kBlue = RGB(0, 0, 180);

COLORREF PixelOf(const QImage& image, int x, int y) {
    // A QRgb holds red in its higher byte and a COLORREF in its lowest, so the two cannot be
    // compared as numbers; the conversion goes through QColor.
    return FromQColor(QColor(image.pixel(x, y)));
}

// The pixels of a rectangle of the image, one string per row: '#' for `ink`, '.' for white,
// '?' for anything else.
std::vector<std::string> Picture(const QImage& image, CRect area, COLORREF ink) {
    std::vector<std::string> rows;
    // Right and bottom are left out, as in the drawing calls, so a rectangle from 0 to 12 gives
    // rows of 12 characters.
    for (int y = area.top; y < area.bottom; ++y) {
        std::string row;
        for (int x = area.left; x < area.right; ++x) {
            COLORREF c = PixelOf(image, x, y);
            row += c == ink ? '#' : c == kWhite ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The same of what window `w` shows on screen.
std::vector<std::string> Shown(CWnd& w, CRect area, COLORREF ink) {
    return Picture(w.Impl()->widget->grab().toImage().convertToFormat(QImage::Format_RGB32), area,
                   ink);
}

// A hidden window of 16 x 12 pixels, all white, with a window DC on its back buffer.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(canvas.Make(&parent, 0, CRect(0, 0, 16, 12)));
        // The DC stays open for the whole test and is given back in TearDown, so all drawing in a
        // test goes through one DC and its settings carry on from step to step.
        dc = canvas.GetDC();
        ASSERT_NE(dc, nullptr);
        CRect all(0, 0, 16, 12);
        // A known background lets the pictures show stray pixels: whatever is neither white nor
        // the ink appears as '?'.
        dc->FillSolidRect(&all, kWhite);
    }
    void TearDown() override { canvas.ReleaseDC(dc); }
    // Looked up afresh at every call, as a resize changes the buffer. It needs a living window, so
    // it cannot be used after the canvas is destroyed.
    const QImage& Buffer() const { return canvas.Impl()->backBuffer; }
    std::vector<std::string> Rows(CRect area, COLORREF ink = kRed) const {
        return Picture(Buffer(), area, ink);
    }
    TopLevel parent;
    Child canvas;
    CDC* dc = nullptr;
};

TEST_F(Drawing, FillRectAndFrameRectLeaveOutRightAndBottom) {
    CBrush red(kRed);
    // Columns 1 to 3 and rows 1 to 2 are filled, 3 x 2 pixels. The frame further down covers
    // columns 6 to 10 and rows 1 to 4 with a border one pixel wide.
    CRect fill(1, 1, 4, 3);
    dc->FillRect(&fill, &red);
    CRect frame(6, 1, 11, 5);
    dc->FrameRect(&frame, &red);
    EXPECT_EQ(Rows(CRect(0, 0, 12, 6)), (std::vector<std::string>{
                                            "............",
                                            ".###..#####.",
                                            ".###..#...#.",
                                            "......#...#.",
                                            "......#####.",
                                            "............",
                                        }));
    // Empty rectangles draw nothing.
    CRect empty(2, 8, 2, 11), inverted(5, 10, 3, 8);
    dc->FillRect(&empty, &red);
    dc->FrameRect(&empty, &red);
    dc->FrameRect(&inverted, &red);
    dc->FillSolidRect(3, 8, 0, 2, kRed);
    EXPECT_EQ(Rows(CRect(0, 6, 16, 12)), std::vector<std::string>(6, std::string(16, '.')));
}

TEST_F(Drawing, LineToLeavesOutTheEndPoint) {
    CPen pen(PS_SOLID, 1, kRed);
    dc->SelectObject(&pen);
    dc->MoveTo(1, 1);
    dc->LineTo(5, 1); // right
    dc->MoveTo(5, 3);
    // The direction decides which end is missing: going left from 5 to 1 paints columns 5 to 2,
    // while going right from 1 to 5 paints 1 to 4.
    dc->LineTo(1, 3); // left
    dc->MoveTo(7, 1);
    dc->LineTo(7, 4); // down
    dc->MoveTo(9, 4);
    dc->LineTo(9, 1); // up
    dc->MoveTo(11, 0);
    // Paints (11,0), (12,1) and (13,2), and leaves out (14,3).
    dc->LineTo(14, 3); // diagonal
    dc->MoveTo(3, 6);
    dc->LineTo(3, 6); // a line of no length draws nothing
    EXPECT_EQ(Rows(CRect(0, 0, 16, 7)), (std::vector<std::string>{
                                            "...........#....",
                                            ".####..#....#...",
                                            ".......#.#...#..",
                                            "..####.#.#......",
                                            ".........#......",
                                            "................",
                                            "................",
                                        }));
    // Lines continue from the end of the last one.
    dc->MoveTo(1, 8);
    dc->LineTo(4, 8);
    // The end point of the line before was not painted but became the current position, so this
    // line starts by painting (4,8). That closes the corner and makes the first row four pixels
    // long.
    dc->LineTo(4, 11);
    EXPECT_EQ(Rows(CRect(0, 8, 6, 12)), (std::vector<std::string>{
                                            ".####.",
                                            "....#.",
                                            "....#.",
                                            "......",
                                        }));
}

TEST_F(Drawing, InversionTurnsEachPixelIntoItsComplement) {
    CRect left(0, 0, 8, 12);
    dc->FillSolidRect(&left, kBlue);
    // Lies across the border at column 8, so one call meets both blue and white pixels: columns 4
    // to 7 are blue, 8 to 11 white.
    CRect band(4, 2, 12, 4);
    dc->InvertRect(&band);
    const COLORREF invertedBlue = RGB(255, 255, 255 - 180);
    EXPECT_EQ(PixelOf(Buffer(), 4, 2), invertedBlue);
    EXPECT_EQ(PixelOf(Buffer(), 7, 3), invertedBlue);
    EXPECT_EQ(PixelOf(Buffer(), 8, 2), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(Buffer(), 11, 3), RGB(0, 0, 0));
    // Column 12 and row 4 are the band's right and bottom edges, which do not belong to it.
    EXPECT_EQ(PixelOf(Buffer(), 12, 2), kWhite);
    EXPECT_EQ(PixelOf(Buffer(), 4, 4), kBlue);

    // Takes a width and a height, not edges: 4, 2, 8, 2 is the same band as the rectangle (4, 2,
    // 12, 4).
    EXPECT_TRUE(dc->PatBlt(4, 2, 8, 2, DSTINVERT)); // twice is the original again
    EXPECT_EQ(PixelOf(Buffer(), 4, 2), kBlue);
    EXPECT_EQ(PixelOf(Buffer(), 11, 3), kWhite);

    // A line drawn with R2_NOT inverts what it crosses.
    dc->SetROP2(R2_NOT);
    dc->MoveTo(6, 6);
    dc->LineTo(10, 6);
    // The pen's color plays no part here: blue becomes (255, 255, 75), white becomes black, and
    // the end point at column 10 stays as it was.
    EXPECT_EQ(PixelOf(Buffer(), 6, 6), RGB(255, 255, 75));
    EXPECT_EQ(PixelOf(Buffer(), 9, 6), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(Buffer(), 10, 6), kWhite);
}

TEST_F(Drawing, ClipRegionCutsDrawing) {
    CRgn clip;
    // Given by edges, so drawing is let through in columns 2 to 5 and rows 2 to 4. The fill of the
    // whole canvas shows as a block of 4 x 3.
    clip.CreateRectRgn(2, 2, 6, 5);
    dc->SelectClipRgn(&clip);
    CBrush red(kRed);
    CRect all(0, 0, 16, 12);
    dc->FillRect(&all, &red);
    CPen pen(PS_SOLID, 1, kRed);
    dc->SelectObject(&pen);
    // This line runs entirely below the region, so none of it may appear; clipping has to hold for
    // pens as well as for fills.
    dc->MoveTo(0, 8);
    dc->LineTo(16, 8);
    EXPECT_EQ(Rows(CRect(0, 0, 8, 7)), (std::vector<std::string>{
                                           "........",
                                           "........",
                                           "..####..",
                                           "..####..",
                                           "..####..",
                                           "........",
                                           "........",
                                       }));
    EXPECT_EQ(PixelOf(Buffer(), 4, 8), kWhite);
    // Null takes the region away again, and the full row drawn next proves that no limit is left
    // behind.
    dc->SelectClipRgn(nullptr);
    dc->FillSolidRect(0, 10, 16, 1, kRed);
    EXPECT_EQ(Rows(CRect(0, 10, 16, 11)), (std::vector<std::string>{std::string(16, '#')}));
}

TEST_F(Drawing, BitBltCopiesPixelsExactly) {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 3));
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(dc));
    // Drawing through a memory DC lands in the bitmap selected into it, so this comes before any
    // drawing.
    memory.SelectObject(&bitmap);
    CRect all(0, 0, 4, 3), corner(0, 0, 2, 2);
    memory.FillSolidRect(&all, kWhite);
    memory.FillSolidRect(&corner, kRed);
    // One pixel in the opposite corner makes the pattern lopsided, so a mirrored or shifted copy
    // cannot pass for a right one.
    memory.SetPixel(3, 2, kRed);

    EXPECT_TRUE(dc->BitBlt(5, 5, 4, 3, &memory, 0, 0, SRCCOPY));
    EXPECT_EQ(Rows(CRect(4, 4, 10, 9)), (std::vector<std::string>{
                                            "......",
                                            ".##...",
                                            ".##...",
                                            "....#.",
                                            "......",
                                        }));
    // Part of the source, and from the window back into the bitmap.
    EXPECT_TRUE(dc->BitBlt(0, 0, 2, 2, &memory, 2, 1, SRCCOPY));
    EXPECT_EQ(Rows(CRect(0, 0, 3, 3)), (std::vector<std::string>{"...", ".#.", "..."}));
    // Wipes the pattern out of the bitmap first, so the red and white found afterwards must have
    // come back from the window.
    memory.FillSolidRect(&all, kBlue);
    EXPECT_TRUE(memory.BitBlt(0, 0, 4, 3, dc, 5, 5, SRCCOPY));
    EXPECT_EQ(bitmap.GetPixel(0, 0), kRed);
    EXPECT_EQ(bitmap.GetPixel(2, 0), kWhite);
    EXPECT_EQ(bitmap.GetPixel(3, 2), kRed);

    // Within one surface, overlapping: the copy reads the source as it was.
    EXPECT_TRUE(dc->BitBlt(6, 5, 4, 3, dc, 5, 5, SRCCOPY));
    EXPECT_EQ(Rows(CRect(4, 4, 11, 9)), (std::vector<std::string>{
                                            ".......",
                                            ".###...",
                                            ".###...",
                                            ".....#.",
                                            ".......",
                                        }));
    // The bitmap is released from the DC while both still exist. The cast picks the overload, as a
    // bare nullptr would fit the one for pens too.
    memory.SelectObject(static_cast<CBitmap*>(nullptr));
}

TEST_F(Drawing, OpenDCFollowsTheWindowThroughResizeAndEnd) {
    // Grows the canvas from 16 x 12 while the DC is open. The DC must go on with the enlarged
    // buffer and its bounds, not with those it started with.
    canvas.SetWindowPos(nullptr, 0, 0, 30, 20, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_EQ(Buffer().width(), 30);
    dc->FillSolidRect(25, 15, 2, 2, kRed); // outside the old buffer
    EXPECT_EQ(PixelOf(Buffer(), 26, 16), kRed);
    // The fill ends at column 26. The pixel beside it shows that the added area is white before
    // anything has been painted there.
    EXPECT_EQ(PixelOf(Buffer(), 27, 16), kWhite);

    canvas.DestroyWindow(); // the DC outlives the window and draws nothing
    dc->FillSolidRect(0, 0, 4, 4, kRed);
    dc->MoveTo(0, 0);
    EXPECT_FALSE(dc->LineTo(3, 0));
    // With no window behind it the DC reports failure by its return values: false from LineTo and
    // the invalid color from GetPixel. TearDown still releases this same DC afterwards.
    EXPECT_EQ(dc->GetPixel(0, 0), 0xFFFFFFFFu);
}

// Paints the whole client area red; the paint DC keeps it to what was invalid.
struct Painter : Child {
    int paints = 0;
    void OnPaint() override {
        CPaintDC dc(this);
        ++paints;
        CRect client;
        GetClientRect(&client);
        // Deliberately fills more than was asked for, so a missing clip in the paint DC would show
        // as red outside the invalid part.
        dc.FillSolidRect(&client, kRed);
    }
};

// Counts the paints that reach a widget's screen image.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget; the filter counts without getting in the way
        // of the paint.
        return false;
    }
};

// Draws through a window DC from inside a click, as an animation does, and notes how many
// paints reached the screen before the handler returned.
struct Animator : Child {
    PaintCounter* counter = nullptr;
    // Tells a handler that never ran from one that saw no paint; either value fails the test.
    int paintsSeenInHandler = -1;
    void OnLButtonDown(UINT, CPoint) override {
        int before = counter->paints;
        CDC* dc = GetDC();
        dc->FillSolidRect(0, 0, 4, 4, kRed);
        // Releasing the DC belongs to the span that is counted, so it makes no difference whether
        // the drawing or the release brings the pixels to the screen.
        ReleaseDC(dc);
        paintsSeenInHandler = counter->paints - before;
    }
};

TEST(WndPaint, WindowDCShowsItsDrawingAtOnce) {
    TopLevel parent;
    ASSERT_TRUE(parent.Make(100, 80));
    Animator w;
    ASSERT_TRUE(w.Make(&parent, 0, CRect(0, 0, 40, 30), WS_VISIBLE));
    parent.ShowWindow(SW_SHOWNORMAL);
    // Finishes the paints of the first showing before the counter is attached.
    QApplication::processEvents(); // the window comes on screen
    PaintCounter counter;
    w.counter = &counter;
    w.Impl()->widget->installEventFilter(&counter);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.Impl()->widget, &press);
    // At least one, not exactly one: how many paints the drawing and the release cause is left
    // open.
    EXPECT_GE(w.paintsSeenInHandler, 1);
    w.Impl()->widget->removeEventFilter(&counter);
}

TEST(WndPaint, PaintDrawsOnlyTheInvalidArea) {
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        TopLevel parent;
        ASSERT_TRUE(parent.Make());
        if (visible)
            parent.ShowWindow(SW_SHOWNORMAL);
        Painter w;
        ASSERT_TRUE(w.Make(&parent, 0, CRect(0, 0, 8, 6), visible ? WS_VISIBLE : 0));
        // Uses up the area that is invalid from creation, so that the later update rectangle holds
        // nothing but the part marked below.
        w.UpdateWindow(); // the first paint covers everything
        w.paints = 0;
        CDC* dc = w.GetDC();
        CRect all(0, 0, 8, 6);
        // Drawn through a window DC, past OnPaint, so red found afterwards can only come from the
        // paint under test.
        dc->FillSolidRect(&all, kWhite);
        w.ReleaseDC(dc);

        CRect part(2, 1, 5, 3);
        // The part covers columns 2 to 4 and rows 1 to 2. The false asks that the background not
        // be erased before painting.
        w.InvalidateRect(&part, false);
        CRect update;
        EXPECT_TRUE(w.GetUpdateRect(&update));
        EXPECT_EQ(update, part);
        w.UpdateWindow();
        EXPECT_EQ(w.paints, 1);
        // A null pointer asks just whether anything is invalid. After the paint nothing may be, or
        // the next UpdateWindow would paint again.
        EXPECT_FALSE(w.GetUpdateRect(nullptr));
        EXPECT_EQ(Picture(w.Impl()->backBuffer, all, kRed), (std::vector<std::string>{
                                                                "........",
                                                                "..###...",
                                                                "..###...",
                                                                "........",
                                                                "........",
                                                                "........",
                                                            }));
        w.UpdateWindow(); // nothing invalid: no paint
        EXPECT_EQ(w.paints, 1);
    }
}

// A window sized again before anything is drawn has the whole of its new size to paint, and
// its paint fills all of it; a move alone leaves what is painted as it is.
TEST(WndPaint, SizeBeforeTheFirstPaintLeavesAllOfTheNewSizeToPaint) {
    TopLevel parent;
    ASSERT_TRUE(parent.Make());
    Painter w;
    ASSERT_TRUE(w.Make(&parent, 0, CRect(0, 0, 8, 6)));
    w.SetWindowPos(nullptr, 0, 0, 5, 3, SWP_NOZORDER | SWP_NOMOVE);
    w.SetWindowPos(nullptr, 0, 0, 6, 4, SWP_NOZORDER | SWP_NOMOVE);
    CRect update;
    EXPECT_TRUE(w.GetUpdateRect(&update));
    EXPECT_EQ(update, CRect(0, 0, 6, 4));
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 1);
    const std::vector<std::string> red(4, "######");
    EXPECT_EQ(Shown(w, CRect(0, 0, 6, 4), kRed), red);

    w.SetWindowPos(nullptr, 3, 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_FALSE(w.GetUpdateRect(nullptr));
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(Shown(w, CRect(0, 0, 6, 4), kRed), red);
}

// Paints red in its top left corner once asked to, and nothing before.
struct LatePainter : Child {
    bool draws = false;
    void OnPaint() override {
        CPaintDC dc(this);
        if (draws)
            dc.FillSolidRect(1, 1, 2, 2, kRed);
    }
};

// Makes `parent` a top-level window and `w` an 8x6 child of it, shows them and lets `w` paint;
// true when all went well and nothing is left to paint.
template <class Window> bool ShowPainted(TopLevel& parent, Window& w) {
    if (!parent.Make(100, 80) || !w.Make(&parent, 0, CRect(0, 0, 8, 6), WS_VISIBLE))
        return false;
    parent.ShowWindow(SW_SHOWNORMAL);
    QApplication::processEvents();
    w.UpdateWindow();
    return !w.GetUpdateRect(nullptr);
}

// A window whose paint draws nothing (a frame its bars and views cover) has no back buffer
// made for it and shows white; its first drawing makes one, white around what is drawn.
TEST(WndPaint, BackBufferIsMadeByTheFirstDrawing) {
    TopLevel parent;
    LatePainter w;
    ASSERT_TRUE(ShowPainted(parent, w));
    EXPECT_TRUE(w.Impl()->backBuffer.isNull());
    const CRect all(0, 0, 8, 6);
    EXPECT_EQ(Shown(w, all, kRed), std::vector<std::string>(6, "........"));

    w.draws = true;
    const CRect corner(0, 0, 4, 3);
    w.InvalidateRect(&corner, false);
    w.UpdateWindow();
    EXPECT_FALSE(w.GetUpdateRect(nullptr));
    const std::vector<std::string> drawn = {
        "........", ".##.....", ".##.....", "........", "........", "........",
    };
    EXPECT_EQ(Picture(w.Impl()->backBuffer, all, kRed), drawn);
}

// Fills all of itself blue, then `spot` red.
struct PlainPainter : Child {
    CRect spot;
    void OnPaint() override {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, kBlue);
        if (!spot.IsRectEmpty())
            dc.FillSolidRect(&spot, kRed);
    }
};

// A window all in one colour (an empty view) needs no back buffer: it shows the colour. Its
// first other drawing makes the buffer in that colour, and what was painted stays painted;
// a new size starts again from a window without a buffer.
TEST(WndPaint, AWindowAllInOneColourHasNoBackBufferUntilItsFirstOtherDrawing) {
    TopLevel parent;
    PlainPainter w;
    ASSERT_TRUE(ShowPainted(parent, w));
    EXPECT_TRUE(w.Impl()->backBuffer.isNull());
    const CRect all(0, 0, 8, 6);
    EXPECT_EQ(Shown(w, all, kBlue), std::vector<std::string>(6, "########"));

    // The colour over itself, anywhere, changes nothing; so does a paint that only repeats it.
    CDC* dc = w.GetDC();
    dc->FillSolidRect(2, 2, 3, 1, kBlue);
    w.ReleaseDC(dc);
    w.Invalidate(false);
    w.UpdateWindow();
    EXPECT_TRUE(w.Impl()->backBuffer.isNull());

    w.spot = CRect(1, 1, 3, 5);
    const CRect corner(0, 0, 4, 3);
    w.InvalidateRect(&corner, false);
    w.UpdateWindow();
    EXPECT_FALSE(w.GetUpdateRect(nullptr));
    const std::vector<std::string> drawn = {
        "########", "#??#####", "#??#####", "########", "########", "########",
    };
    EXPECT_EQ(Picture(w.Impl()->backBuffer, all, kBlue), drawn);
    EXPECT_EQ(Shown(w, all, kBlue), drawn);

    // A window DC's first drawing makes the buffer the same way, and leaves nothing to paint.
    w.spot = CRect();
    w.SetWindowPos(nullptr, 0, 0, 6, 4, SWP_NOZORDER | SWP_NOMOVE);
    w.UpdateWindow();
    EXPECT_TRUE(w.Impl()->backBuffer.isNull());
    dc = w.GetDC();
    dc->FillSolidRect(4, 0, 2, 1, kRed);
    w.ReleaseDC(dc);
    EXPECT_FALSE(w.GetUpdateRect(nullptr));
    const std::vector<std::string> marked = {"####??", "######", "######", "######"};
    EXPECT_EQ(Picture(w.Impl()->backBuffer, CRect(0, 0, 6, 4), kBlue), marked);
    EXPECT_EQ(Shown(w, CRect(0, 0, 6, 4), kBlue), marked);
}

} // namespace
