// The extended frame: child columns, the layout guard, the hub events and the client edge.
#include "framework/ExFrameWnd.h"
#include "framework/EventHub.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Child : CWnd {
    // The child's rectangle in its parent's client coordinates. Only the corner is converted,
    // since width and height are the same in both systems. The child must have a window and a
    // parent.
    CRect Placed() const {
        CRect r;
        GetWindowRect(&r);
        CPoint origin(r.left, r.top);
        GetParent()->ScreenToClient(&origin);
        return CRect(origin.x, origin.y, origin.x + r.Width(), origin.y + r.Height());
    }
};

// A frame of the given client size that is deleted with the test, not by its window.
struct TestFrame : CExFrameWnd {
    void PostNcDestroy() override {}
};

std::unique_ptr<TestFrame> MakeFrame(int width, int height) {
    auto frame = std::make_unique<TestFrame>();
    frame->CreateFrame(nullptr, "Test", 100, nullptr, false);
    EXPECT_TRUE(frame->IsWindow());
    // SWP_NOMOVE makes the two zeros before the size meaningless; only width and height are
    // applied.
    frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
    return frame;
}

TEST(ExFrameWnd, ChildrenShareTheWidthInColumns) {
    struct Case {
        int children;
        std::vector<int> xs;
        std::vector<int> widths;
    };
    // 1000 / 3 is 333 with 1 left over, and the last column takes the rest: it starts at 666 and
    // is 334 wide. A single child is also the last one and gets the full 1000.
    for (const Case& c : {Case{3, {0, 333, 666}, {333, 333, 334}}, Case{1, {0}, {1000}}}) {
        auto frame = MakeFrame(1000, 700);
        std::vector<std::unique_ptr<Child>> kids;
        for (int i = 0; i < c.children; ++i) {
            kids.push_back(std::make_unique<Child>());
            // The 10 x 10 rectangle is only a start: the test never asks for a layout, so creating
            // the child must trigger it. The ids 0, 7 and 14 have gaps, which must not affect the
            // columns.
            ASSERT_TRUE(kids.back()->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE,
                                            CRect(0, 0, 10, 10), frame.get(), 7 * i));
        }
        for (int i = 0; i < c.children; ++i) {
            CRect r = kids[i]->Placed();
            EXPECT_EQ(r.left, c.xs[i]);
            EXPECT_EQ(r.top, 0);
            EXPECT_EQ(r.Width(), c.widths[i]);
            EXPECT_EQ(r.Height(), 700);
        }
        EXPECT_FALSE(frame->IsLayoutInProgress());
        // The children go before their frame, while the frame still has its window.
        kids.clear();
        frame->DestroyWindow();
    }
}

TEST(ExFrameWnd, OnlyChildrenComingAndGoingRearrange) {
    auto frame = MakeFrame(600, 400);
    Child first;
    ASSERT_TRUE(first.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), frame.get(), 3));
    EXPECT_EQ(first.Placed(), CRect(0, 0, 600, 400));
    {
        Child second;
        ASSERT_TRUE(second.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), frame.get(), 4));
        EXPECT_EQ(first.Placed().Width(), 300);
    }
    EXPECT_EQ(first.Placed(), CRect(0, 0, 600, 400)); // the second child went

    // A click on a child is told to its parent too; the columns stay as they are.
    first.SetWindowPos(nullptr, 5, 5, 10, 10, SWP_NOZORDER);
    // The low word carries the message and the high word the child's id.
    frame->OnParentNotify(static_cast<UINT>(MAKELPARAM(WM_LBUTTONDOWN, 3)), 0);
    EXPECT_EQ(first.Placed(), CRect(5, 5, 15, 15));
    // No child has the id 0x7FFF: the message alone decides that the columns are laid out again.
    frame->OnParentNotify(static_cast<UINT>(MAKELPARAM(WM_CREATE, 0x7FFF)), 0);
    EXPECT_EQ(first.Placed(), CRect(0, 0, 600, 400));
}

TEST(ExFrameWnd, FrameWithoutChildrenLeavesTheFlagClear) {
    auto frame = MakeFrame(400, 300);
    frame->RecalcLayout();
    // A flag left set here would make the frame ignore later layout requests.
    EXPECT_FALSE(frame->IsLayoutInProgress());
}

// A child that asks its frame for a layout while the frame is laying it out.
struct ReentrantChild : Child {
    // Null while the child is being created, so that the first OnSize does not call back into the
    // frame.
    CExFrameWnd* frame = nullptr;
    int sizes = 0;
    void OnSize(UINT, int, int) override {
        ++sizes;
        if (frame != nullptr)
            frame->RecalcLayout();
    }
};

TEST(ExFrameWnd, ReentrantLayoutRequestIsIgnored) {
    auto frame = MakeFrame(600, 400);
    ReentrantChild child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), frame.get(), 0));
    child.frame = frame.get();
    // Drops the sizes counted during creation and the first layout.
    child.sizes = 0;
    frame->SetWindowPos(nullptr, 0, 0, 800, 400, SWP_NOZORDER | SWP_NOMOVE);
    // One resize of the frame sizes the child once; the request from inside OnSize returns without
    // another layout.
    EXPECT_EQ(child.sizes, 1);
    EXPECT_EQ(child.Placed().Width(), 800);
}

struct MoveCounter {
    int calls = 0;
    void* lastArgument = nullptr;
    static void OnMove(void* owner, CEvent*, void* argument) {
        auto* self = static_cast<MoveCounter*>(owner);
        ++self->calls;
        self->lastArgument = argument;
    }
};

TEST(ExFrameWnd, MoveIsPublishedOnlyAfterMainFrameCreate) {
    auto frame = MakeFrame(500, 400);
    MoveCounter counter;
    theEventHub.AddListener("MainFrame Move", &counter, &MoveCounter::OnMove);
    frame->SetWindowPos(nullptr, 10, 20, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    // The frame did move, but without "MainFrame Create" it publishes nothing.
    EXPECT_EQ(counter.calls, 0);

    // The test announces the creation itself; from here on the frame publishes its moves, with
    // itself as the argument.
    theEventHub.Notify(theEventHub.GetEvent("MainFrame Create"), frame.get());
    frame->SetWindowPos(nullptr, 30, 40, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.lastArgument, frame.get());
    frame->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE);
    // A change of size alone is published under the same event.
    EXPECT_EQ(counter.calls, 2);
    frame->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE); // no change
    EXPECT_EQ(counter.calls, 2);
    // The hub is global and outlives this test, so it must not keep a pointer to the counter on
    // the stack.
    theEventHub.RemoveOwner(&counter);
}

TEST(ExFrameWnd, FramePosAnswersANewRectangle) {
    TestFrame early;
    CEvent* pos = theEventHub.GetEvent("MainFrame Pos");
    // The answer is a pointer to a new CRect carried in an integer, and the caller has to delete
    // it. A frame answers from its construction on, with an empty rectangle while it has no
    // window.
    auto* before = reinterpret_cast<CRect*>(theEventHub.Ask(pos, 0));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(*before, CRect(0, 0, 0, 0));
    delete before;

    auto frame = MakeFrame(300, 200);
    // Both frames are registered now; position 0 is the newer one, so this is no longer the answer
    // of early.
    auto* after = reinterpret_cast<CRect*>(theEventHub.Ask(pos, 0));
    CRect expected;
    frame->GetWindowRect(&expected);
    EXPECT_EQ(*after, expected);
    EXPECT_GE(after->Width(), 300);
    delete after;
}

TEST(ExFrameWnd, ClientEdgeIsRemovedAndIconShown) {
    auto frame = MakeFrame(300, 200);
    EXPECT_EQ(frame->GetExStyle() & WS_EX_CLIENTEDGE, 0u);
    EXPECT_TRUE(frame->HasIcon());
    EXPECT_FALSE(frame->HasMenu());
}

TEST(ExFrameWnd, FrameEndedByItsWindowDeletesItselfAndLeavesTheHub) {
    CEvent* pos = theEventHub.GetEvent("MainFrame Pos");
    CEvent* create = theEventHub.GetEvent("MainFrame Create");
    // Other frames may have records in the global hub, so the test compares with the counts found
    // before instead of expecting 0.
    const std::int32_t providers = theEventHub.GetProviderCount(pos);
    const std::int32_t listeners = create->listenerCount;
    auto* frame = new CExFrameWnd; // deleted by its own window (PostNcDestroy)
    frame->CreateFrame(nullptr, "Closing", 100, nullptr, true);
    ASSERT_TRUE(frame->IsWindow());
    EXPECT_EQ(theEventHub.GetProviderCount(pos), providers + 1);
    Child child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), frame, 0));
    // The frame is deleted during this call, so the pointer must not be used below.
    frame->OnClose();
    // The child's window went with the frame, while the Child object itself lives on the stack
    // until the test ends.
    EXPECT_FALSE(child.IsWindow());
    EXPECT_EQ(theEventHub.GetProviderCount(pos), providers);
    EXPECT_EQ(create->listenerCount, listeners);
}

} // namespace
