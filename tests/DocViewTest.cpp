// The document and view bases: attach order, updates, detaching, NewDocument, and the view's
// window (creation, size, paint).
#include "framework/FreeDoc.h"
#include "framework/FreeView.h"
#include "platform/WndImpl.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the document and view bases through subclasses that write their hook calls into one
// shared Log, so a test can compare the exact order of calls. TestDoc writes when its view list
// changes, TestView when it is updated, and ViewsOf reads the list back by walking positions. The
// fixture ties a document and two views to the same Log, and tests clear it after attaching so
// that just the calls under test remain. The window tests at the end use no document: they create
// a view in a real parent window and look at its size, style bits and back buffer.
struct Log {
    std::vector<std::string> lines;
};

// The hook is defined below TestView, because its dynamic_cast needs the complete type.
struct TestDoc : CFreeDoc {
    Log* log = nullptr;
    void OnViewListChanged(CFreeView* view, bool added) override;
};

struct TestView : CFreeView {
    Log* log = nullptr;
    std::string tag;
    CFreeDoc* lastDoc = nullptr;
    // Makes the view detach from inside OnUpdate, while the document is still walking its list.
    bool leaveOnUpdate = false;
    void OnUpdate(CFreeDoc* doc) override {
        lastDoc = doc;
        // The log is optional: views a test makes for itself may have none.
        if (log != nullptr)
            log->lines.push_back("update " + tag);
        // Comes after the log line, so "update B" stands before "removed B".
        if (leaveOnUpdate)
            SetDocument(nullptr);
    }
};

void TestDoc::OnViewListChanged(CFreeView* view, bool added) {
    // A view that is being destroyed is no TestView any more.
    auto* test = dynamic_cast<TestView*>(view);
    if (log != nullptr)
        log->lines.push_back(std::string(added ? "added " : "removed ") +
                             (test != nullptr ? test->tag : "?"));
}

std::vector<CFreeView*> ViewsOf(const CFreeDoc& doc) {
    std::vector<CFreeView*> views;
    // The loop has no step of its own: GetNextView takes pos by reference and moves it on, to null
    // after the last view.
    for (POSITION pos = doc.GetFirstViewPosition(); pos != nullptr;)
        views.push_back(doc.GetNextView(pos));
    EXPECT_EQ(static_cast<int>(views.size()), doc.GetViewCount());
    return views;
}

class DocViewTest : public ::testing::Test {
protected:
    DocViewTest() {
        doc.log = &log;
        a.log = b.log = &log;
        a.tag = "A";
        b.tag = "B";
    }
    ~DocViewTest() override {
        // Views go before their document, as the application orders it.
        a.SetDocument(nullptr);
        b.SetDocument(nullptr);
    }
    // Declared first and so destroyed last: the document and the views hold pointers to it and may
    // still write while they are torn down.
    Log log;
    TestDoc doc;
    TestView a, b;
};

TEST_F(DocViewTest, ViewsAreUpdatedInAttachOrderWithTheDocument) {
    a.SetDocument(&doc);
    b.SetDocument(&doc);
    EXPECT_EQ(a.GetDocument(), &doc);
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&a, &b}));
    log.lines.clear();
    doc.UpdateAllViews();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"update A", "update B"}));
    EXPECT_EQ(a.lastDoc, &doc);
    EXPECT_EQ(b.lastDoc, &doc);
}

TEST_F(DocViewTest, SetDocumentAgainMovesTheViewToTheEnd) {
    a.SetDocument(&doc);
    b.SetDocument(&doc);
    log.lines.clear();
    // Setting the same document again is no no-op: [A, B] loses A, then gets it back at the end,
    // giving [B, A].
    a.SetDocument(&doc);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"removed A", "added A"}));
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&b, &a}));
    EXPECT_EQ(a.GetDocument(), &doc);
}

TEST_F(DocViewTest, SwitchingAndDetaching) {
    // A local document dies before the fixture's views, so the view has to leave it before the
    // test ends.
    TestDoc other;
    other.log = &log;
    a.SetDocument(nullptr); // nothing attached: nothing happens
    EXPECT_TRUE(log.lines.empty());

    a.SetDocument(&doc);
    // The view leaves the old document before it joins the new one, which is why "removed A" comes
    // between the two "added A" lines.
    a.SetDocument(&other);
    EXPECT_EQ(doc.GetViewCount(), 0);
    EXPECT_EQ(ViewsOf(other), (std::vector<CFreeView*>{&a}));
    a.SetDocument(nullptr);
    EXPECT_EQ(a.GetDocument(), nullptr);
    EXPECT_EQ(other.GetViewCount(), 0);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"added A", "removed A", "added A", "removed A"}));
}

TEST_F(DocViewTest, ViewAddedTwiceIsListedTwice) {
    // AddView is called directly, without SetDocument's removal step, and it does not look for
    // duplicates.
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&a);
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&a, &b, &a}));
    log.lines.clear();
    doc.UpdateAllViews();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"update A", "update B", "update A"}));

    log.lines.clear();
    // One call takes out one entry, the first match: [A, B, A] becomes [B, A].
    doc.RemoveView(&a);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"removed A"}));
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&b, &a}));
    EXPECT_EQ(a.GetDocument(), nullptr); // although still listed once
    // Needed for teardown too: A no longer knows its document, so the fixture's
    // SetDocument(nullptr) would not take this second entry out.
    doc.RemoveView(&a);
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&b}));
}

TEST_F(DocViewTest, RemovingAViewThatIsNotListedStillClearsItsDocument) {
    TestDoc other;
    other.log = &log;
    a.SetDocument(&doc);
    log.lines.clear();
    // The other document never listed A, so its hook stays silent, yet A's pointer is cleared. The
    // first document still lists A, and the two sides now disagree.
    other.RemoveView(&a);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(a.GetDocument(), nullptr);
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&a}));
    // Mends that disagreement by hand, since A can no longer find the document that lists it.
    doc.RemoveView(&a);

    log.lines.clear();
    // Null is ignored both ways: no entry, no hook call.
    doc.AddView(nullptr);
    doc.RemoveView(nullptr);
    EXPECT_EQ(doc.GetViewCount(), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(DocViewTest, ViewMayDetachItselfDuringUpdate) {
    TestView c;
    c.log = &log;
    c.tag = "C";
    a.SetDocument(&doc);
    b.SetDocument(&doc);
    c.SetDocument(&doc);
    b.leaveOnUpdate = true;
    log.lines.clear();
    // The walk has to survive the loss of the entry it stands on. With A, B, C listed and B
    // leaving during its own update, C must still get its turn.
    doc.UpdateAllViews();
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"update A", "update B", "removed B", "update C"}));
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&a, &c}));
    // C is local and goes before the document does, so it detaches here, like A and B in the
    // fixture's destructor.
    c.SetDocument(nullptr);
}

TEST_F(DocViewTest, DestroyedViewLeavesItsDocument) {
    {
        // C is attached between A and B and never detached by hand, so its destructor has to take
        // an entry out of the middle of the list.
        TestView c;
        c.tag = "C";
        a.SetDocument(&doc);
        c.SetDocument(&doc);
        b.SetDocument(&doc);
    }
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&a, &b}));
}

TEST_F(DocViewTest, NewDocumentKeepsViewsAndResetsTheRest) {
    struct FailingDoc : CFreeDoc {
        int hookCalls = 0;
        bool OnNewDocument() override {
            ++hookCalls;
            return false;
        }
    };
    a.SetDocument(&doc);
    // Title, path and modified flag all get values other than their defaults first, so that the
    // reset shows.
    doc.SetTitle("title");
    doc.SetPathName("/some/path");
    doc.SetModified(true);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.NewDocument());
    EXPECT_EQ(doc.GetTitle(), "");
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ViewsOf(doc), (std::vector<CFreeView*>{&a}));
    EXPECT_EQ(a.GetDocument(), &doc);

    FailingDoc failing;
    EXPECT_FALSE(failing.NewDocument()); // the hook's answer is the result
    EXPECT_EQ(failing.hookCalls, 1);
}

// A top-level window with a client area of the given size, as a view's parent.
struct Parent : CWnd {
    bool Make(int width, int height) {
        return CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, 0);
    }
};

TEST(FreeViewWindow, CreateViewNeedsAParent) {
    TestView view;
    // Without a parent no window is made, and the size stays 0 by 0.
    EXPECT_FALSE(view.CreateView(nullptr, true));
    EXPECT_FALSE(view.IsWindow());
    EXPECT_EQ(view.GetWidth(), 0);
    EXPECT_EQ(view.GetHeight(), 0);
}

TEST(FreeViewWindow, ViewCoversTheParentsClientArea) {
    for (bool show : {false, true}) {
        Parent parent;
        ASSERT_TRUE(parent.Make(640, 480));
        TestView view;
        ASSERT_TRUE(view.CreateView(&parent, show));
        EXPECT_EQ(view.GetWidth(), 640);
        EXPECT_EQ(view.GetHeight(), 480);
        CRect client;
        view.GetClientRect(&client);
        EXPECT_EQ(client, CRect(0, 0, 640, 480));
        EXPECT_EQ(view.GetParent(), &parent);
        // With the visible bit masked out, exactly WS_CHILD must remain: no border, caption or
        // scroll bar style.
        EXPECT_EQ(view.GetStyle() & ~WS_VISIBLE, WS_CHILD);
        EXPECT_EQ((view.GetStyle() & WS_VISIBLE) != 0, show);

        // SWP_NOMOVE makes the two zeros meaningless. The width and height the view reports must
        // follow a later resize, not just the size at creation.
        view.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
        EXPECT_EQ(view.GetWidth(), 300);
        EXPECT_EQ(view.GetHeight(), 200);
    }
}

// Paints the buffer's current content over with a marker colour through a window DC.
void FillBuffer(CWnd* wnd, COLORREF color) {
    CDC* dc = wnd->GetDC();
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_NE(dc, nullptr);
    CRect client;
    wnd->GetClientRect(&client);
    dc->FillSolidRect(&client, color);
    wnd->ReleaseDC(dc);
}

TEST(FreeViewWindow, PaintWithoutOnDrawPaintsNothingAndValidates) {
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        Parent parent;
        ASSERT_TRUE(parent.Make(200, 100));
        // The plain base class, with no drawing of its own. Painting it must leave the marker
        // colour as it was, whether or not the parent is on screen.
        CFreeView view;
        ASSERT_TRUE(view.CreateView(&parent, true));
        if (visible)
            parent.ShowWindow(SW_SHOWNORMAL);
        FillBuffer(&view, RGB(12, 34, 56));
        view.Invalidate();
        EXPECT_TRUE(view.GetUpdateRect(nullptr));
        // Paints at once instead of waiting for the event loop, so the update region can be
        // checked on the next line.
        view.UpdateWindow();
        EXPECT_FALSE(view.GetUpdateRect(nullptr));
        const QImage& buffer = view.Impl()->backBuffer;
        // Opposite corners of the 200 by 100 area: (199, 99) is its last pixel, so a partial erase
        // from either end would show.
        EXPECT_EQ(buffer.pixel(0, 0), qRgb(12, 34, 56));
        EXPECT_EQ(buffer.pixel(199, 99), qRgb(12, 34, 56));
    }
}

} // namespace
