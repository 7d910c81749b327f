// Start-up and exit of the application object: settings written at once, the main window
// with its toolbar and the empty map, the first title, and the order of the clean-up.
#include "ConfigHome.h"
#include "app/MainFrame.h"
#include "app/QuiltmapperApp.h"
#include "framework/EventHub.h"
#include "model/FolderTree.h"
#include "platform/WndImpl.h"
#include "res/Commands.h"
#include "tests/FixtureTree.h"
#include "view/FolderView.h"

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

struct MoveCounter {
    int calls = 0;
    static void OnMove(void* owner, CEvent*, void*) { ++static_cast<MoveCounter*>(owner)->calls; }
};

using Startup = ConfigHomeTest;

// Whether a library whose file name holds `name` is mapped into this process.
bool IsLoaded(const char* name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

TEST_F(Startup, ShowsAnEmptyMapWithOnlyOpenSetupAndAboutEnabled) {
    ASSERT_FALSE(std::filesystem::exists(ConfPath()));
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_TRUE(std::filesystem::exists(ConfPath())); // the defaults are stored at once
    // The desktop's file library (trash, default programs, drives) waits for its first use.
    EXPECT_FALSE(IsLoaded("libgio-2.0"));

    CMainFrame* frame = theApp.mainFrame;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(theApp.m_pMainWnd, frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(frame->GetWindowText(), "Quiltmapper");
    ASSERT_NE(theApp.view, nullptr);
    ASSERT_NE(theApp.document, nullptr);
    EXPECT_EQ(theApp.view->GetDocument(), theApp.document);
    EXPECT_EQ(theApp.view->GetParent(), frame);
    EXPECT_EQ(theApp.view->shownFolder, nullptr);
    EXPECT_EQ(theApp.view->settings, &theApp.settings);

    CRect client, view;
    frame->GetClientRect(&client);
    theApp.view->GetWindowRect(&view);
    CPoint origin(view.left, view.top);
    frame->ScreenToClient(&origin);
    EXPECT_EQ(origin, CPoint(0, 28));
    EXPECT_EQ(view.Width(), client.Width());
    EXPECT_EQ(view.Height(), client.Height() - 28 - frame->statusBar.GetBarHeight());

    for (UINT id : {ID_FILE_OPEN, ID_SETTINGS, ID_APP_ABOUT})
        EXPECT_TRUE(frame->toolBar.IsButtonEnabled(id)) << id;
    for (UINT id : {ID_RESCAN_DRIVE, ID_ZOOM_FULL, ID_ZOOM_IN, ID_ZOOM_OUT, ID_SHOW_FREE_SPACE,
                    ID_RUN_OPEN, ID_DELETE})
        EXPECT_FALSE(frame->toolBar.IsButtonEnabled(id)) << id;

    // "MainFrame Create" was notified: the frame now publishes its moves.
    MoveCounter moves;
    theEventHub.AddListener("MainFrame Move", &moves, &MoveCounter::OnMove);
    frame->SetWindowPos(nullptr, 20, 30, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_EQ(moves.calls, 1);
    theEventHub.RemoveOwner(&moves);

    // Closing the window releases the frame; exit then deletes the view and the document.
    frame->OnClose();
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(theApp.mainFrame, nullptr);
    EXPECT_EQ(theApp.view->buttons, nullptr);
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(theApp.view, nullptr);
    EXPECT_EQ(theApp.document, nullptr);
}

// The empty map is a plain panel: it shows the button face without a back buffer of its
// own, and the first map of a tree is drawn into one, on that face, and shown.
TEST_F(Startup, EmptyMapHasNoBackBufferUntilThereIsAMap) {
    ASSERT_TRUE(theApp.InitInstance());
    CFolderView* view = theApp.view;
    QApplication::processEvents();
    view->UpdateWindow();
    EXPECT_TRUE(view->Impl()->backBuffer.isNull());
    const QImage empty =
        view->Impl()->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb face = ToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
    ASSERT_EQ(empty.size(), QSize(view->GetWidth(), view->GetHeight()));
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(empty.pixel(x, y), face) << x << "," << y;

    view->SetDocument(nullptr);
    fixture::BuildFixtureTree(*theApp.document);
    view->SetDocument(theApp.document);
    const QImage& map = view->Impl()->backBuffer;
    ASSERT_FALSE(map.isNull());
    EXPECT_NE(map.pixel(view->tileHead->x + 5, view->tileHead->y + 5), face);
    EXPECT_EQ(view->Impl()->widget->grab().toImage().convertToFormat(QImage::Format_RGB32), map);
    theApp.mainFrame->OnClose();
    theApp.ExitInstance();
}

bool HasFreeSpaceTile(const CFolderView& view) {
    for (const Tile* t = view.tileHead; t != nullptr; t = t->next)
        if ((t->flags & TILE_SPECIAL) != 0)
            return true;
    return false;
}

// The free-space rectangle goes and comes back with the button, and the map on screen
// follows at once.
TEST_F(Startup, FreeSpaceCommandTogglesTheMapAndTheButton) {
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.mainFrame;
    CFolderView* view = theApp.view;
    view->SetDocument(nullptr);
    fixture::BuildFixtureTree(*theApp.document);
    view->SetDocument(theApp.document);
    ASSERT_TRUE(HasFreeSpaceTile(*view));
    QImage& shown = view->Impl()->backBuffer;

    const int index = frame->toolBar.CommandToIndex(ID_SHOW_FREE_SPACE);
    for (int expected : {0, 1}) {
        SCOPED_TRACE(expected);
        const QImage before = shown.copy();
        frame->SendCommand(ID_SHOW_FREE_SPACE);
        EXPECT_EQ(view->showFreeSpace, expected);
        EXPECT_EQ((frame->toolBar.GetButtonStyle(index) & TBBS_PRESSED) != 0, expected == 1);
        EXPECT_EQ(HasFreeSpaceTile(*view), expected == 1);
        const QImage painted = shown.copy();
        EXPECT_NE(painted, before);
        view->Redraw();
        EXPECT_EQ(painted, shown) << "the new map was not painted at once";
    }

    // Setting the switch to what it is changes nothing.
    view->selectedTile = view->tileHead;
    view->SetShowFreeSpace(1);
    EXPECT_EQ(view->selectedTile, view->tileHead);
    frame->OnClose();
    theApp.ExitInstance();
}

} // namespace
