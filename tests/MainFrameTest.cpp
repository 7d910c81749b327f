// The main frame and its toolbar: child geometry, the toolbar's buttons and their states,
// commands from the buttons, the about system command and the refresh on activation.
#include "app/MainFrame.h"
#include "app/QuiltmapperApp.h"
#include "model/FolderTree.h"
#include "platform/Resources.h"
#include "platform/WndImpl.h"
#include "res/Commands.h"
#include "view/AppSettings.h"
#include "view/FolderView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

// Only the top-left corner goes through ScreenToClient; width and height are carried over from the
// screen rectangle. The window needs a parent, since GetParent() is used unchecked.
CRect Placed(const CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    CPoint origin(r.left, r.top);
    wnd->GetParent()->ScreenToClient(&origin);
    return CRect(origin.x, origin.y, origin.x + r.Width(), origin.y + r.Height());
}

// A frame that the test deletes, not its window; it records the commands that reach it.
struct TestFrame : CMainFrame {
    std::vector<UINT> commands;
    int aboutBoxes = 0;
    // Left empty because the unique_ptr from MakeFrame owns the frame; a deletion here as well
    // would free it twice.
    void PostNcDestroy() override {}
    // The id is noted before the real handler runs, so a command is recorded even if handling it
    // changes nothing, and it still has its usual effect.
    bool OnCommand(UINT id) override {
        commands.push_back(id);
        return CMainFrame::OnCommand(id);
    }
    // Counting in place of opening a box keeps the test from waiting for someone to close it.
    void ShowAboutBox() override { ++aboutBoxes; }
};

// The checks are EXPECT and not ASSERT because gtest's ASSERT macros work only in functions that
// return void. The size is set after creation, so it is the resizing that lays out the bars;
// SWP_NOMOVE makes the 0, 0 position count for nothing.
std::unique_ptr<TestFrame> MakeFrame(int width, int height, bool show = false) {
    auto frame = std::make_unique<TestFrame>();
    frame->CreateFrame(nullptr, "Test", IDR_MAINFRAME, nullptr, show);
    EXPECT_TRUE(frame->IsWindow());
    EXPECT_TRUE(frame->toolBar.IsWindow());
    frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
    return frame;
}

// The toolbar on top, the status bar along the bottom, the other children share the band between.
TEST(MainFrame, ToolbarOnTopAndChildrenShareTheBandBelow) {
    struct Case {
        int children;
        std::vector<int> xs;
        std::vector<int> widths;
    };
    // With three children a width of 1000 does not divide evenly: each gets 1000 / 3 = 333 and the
    // last also takes the remainder, 1000 - 666 = 334, so that no gap stays at the right edge.
    for (const Case& c :
         {Case{0, {}, {}}, Case{1, {0}, {1000}}, Case{3, {0, 333, 666}, {333, 333, 334}}}) {
        SCOPED_TRACE(c.children);
        auto frame = MakeFrame(1000, 700);
        // Declared after the frame, the children are destroyed before it.
        std::vector<std::unique_ptr<CWnd>> kids;
        // RecalcLayout is not called in this test: adding a visible child must be enough to bring
        // the band up to date.
        for (int i = 0; i < c.children; ++i) {
            kids.push_back(std::make_unique<CWnd>());
            ASSERT_TRUE(kids.back()->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE,
                                            CRect(0, 0, 10, 10), frame.get(), 1 + i));
        }
        // The bar starts 2 units above the client area and is 30 high, so the band for the
        // children begins at 28.
        EXPECT_EQ(Placed(&frame->toolBar), CRect(0, -2, 1000, 28));
        // The height is asked of the bar rather than written down; the lower limit of 10 keeps a
        // collapsed bar from satisfying the geometry checks that follow.
        const int status = frame->statusBar.GetBarHeight();
        EXPECT_GT(status, 10);
        EXPECT_EQ(Placed(&frame->statusBar), CRect(0, 700 - status, 1000, 700));
        for (int i = 0; i < c.children; ++i)
            EXPECT_EQ(Placed(kids[i].get()),
                      CRect(c.xs[i], 28, c.xs[i] + c.widths[i], 700 - status));
        EXPECT_FALSE(frame->IsLayoutInProgress());
    }
}

// With a 16-point desktop font the buttons' pictures and captions are 1.6 times as large and the
// bar as tall as they need; at the usual size they are as drawn.
TEST(MainFrame, ToolbarFollowsTheDesktopFontSize) {
    // The application font is shared by the whole process. It is put back after the loop, because
    // other tests here expect the button size of 51 x 22 that goes with the usual font.
    const QFont usual = QApplication::font();
    struct Case {
        double points;
        CSize button;
        int bandTop;
    };
    // In both cases the band begins 6 units below the button height: 22 + 6 = 28 and 31 + 6 = 37.
    // The button as a whole grows by less than 1.6, from 51 to 77 in width, though its picture and
    // caption grow by that factor.
    for (const Case& c : {Case{10, CSize(51, 22), 28}, Case{16, CSize(77, 31), 37}}) {
        QFont font = usual;
        font.setPointSizeF(c.points);
        QApplication::setFont(font);
        // A new frame for each case, made after the font is set, so that its toolbar is built at
        // that font size.
        auto frame = MakeFrame(1000, 700);
        CWnd view;
        ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), frame.get(), 0));
        frame->RecalcLayout();
        EXPECT_EQ(frame->toolBar.GetButtonSize(), c.button) << c.points;
        EXPECT_EQ(Placed(&view).top, c.bandTop) << c.points;
        EXPECT_EQ(Placed(&frame->toolBar).bottom, c.bandTop) << c.points;
    }
    QApplication::setFont(usual);
}

TEST(MainFrame, LayoutFollowsResizing) {
    auto frame = MakeFrame(1000, 700);
    CWnd view;
    // The child is created without WS_VISIBLE, and the layout is still expected to give it the
    // band.
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), frame.get(), 0));
    frame->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(Placed(&frame->toolBar), CRect(0, -2, 640, 28));
    const int status = frame->statusBar.GetBarHeight();
    EXPECT_EQ(Placed(&view), CRect(0, 28, 640, 480 - status));
    EXPECT_EQ(Placed(&frame->statusBar), CRect(0, 480 - status, 640, 480));
}

// A child that, while the frame lays it out, moves the toolbar away and asks for a layout.
struct ReentrantChild : CWnd {
    // Null while the child is being created, so that sizes arriving before the test is ready are
    // counted and nothing more.
    CMainFrame* frame = nullptr;
    int sizes = 0;
    bool layoutInProgress = false;
    void OnSize(UINT, int, int) override {
        ++sizes;
        if (frame == nullptr)
            return;
        // Read before anything is moved, while the frame's outer layout is still on the stack. The
        // RecalcLayout below must then return without work; if it ran, it would put the toolbar
        // back and size this child again from within its own OnSize.
        layoutInProgress = frame->IsLayoutInProgress();
        frame->toolBar.SetWindowPos(nullptr, 0, 100, 50, 30, SWP_NOZORDER);
        frame->RecalcLayout();
    }
};

TEST(MainFrame, ReentrantLayoutRequestIsIgnored) {
    auto frame = MakeFrame(600, 400);
    ReentrantChild child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 5, 5), frame.get(), 0));
    // The pointer is set and the count cleared only after Create, so that the sizes counted are
    // those of the one resize below.
    child.frame = frame.get();
    child.sizes = 0;
    frame->SetWindowPos(nullptr, 0, 0, 800, 500, SWP_NOZORDER | SWP_NOMOVE);
    // A second size would mean that the nested request had been carried out.
    EXPECT_EQ(child.sizes, 1);
    EXPECT_TRUE(child.layoutInProgress);
    // The band still starts at 28 although the child moved the toolbar to 100: the outer layout
    // goes on with the band it had worked out before it sized the child.
    EXPECT_EQ(Placed(&child), CRect(0, 28, 800, 500 - frame->statusBar.GetBarHeight()));
    EXPECT_EQ(Placed(&frame->toolBar), CRect(0, 100, 50, 130)); // not put back by the request
    EXPECT_FALSE(frame->IsLayoutInProgress());
    // From here on OnSize only counts, so a late size during teardown does not reach into the
    // frame.
    child.frame = nullptr;
}

TEST(MainToolBar, ButtonsComeFromResource103InOrder) {
    auto frame = MakeFrame(800, 600);
    const CMainToolBar& bar = frame->toolBar;
    EXPECT_EQ(bar.GetDlgCtrlID(), 103u);
    EXPECT_TRUE(bar.GetStyle() & WS_VISIBLE);
    // Each 0 stands for a separator. Separators take up an index like buttons do, which is why
    // ID_DELETE is found at 11 below.
    const std::vector<UINT> expected = {ID_FILE_OPEN,
                                        ID_RESCAN_DRIVE,
                                        0,
                                        ID_ZOOM_FULL,
                                        ID_ZOOM_IN,
                                        ID_ZOOM_OUT,
                                        0,
                                        ID_SHOW_FREE_SPACE,
                                        ID_SHOW_GROWTH,
                                        0,
                                        ID_RUN_OPEN,
                                        ID_DELETE,
                                        0,
                                        ID_SETTINGS,
                                        0,
                                        ID_APP_ABOUT};
    // An ASSERT, because the loop indexes expected by the bar's count and a longer bar would read
    // past its end.
    ASSERT_EQ(bar.GetCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < bar.GetCount(); ++i) {
        EXPECT_EQ(bar.GetItemID(i), expected[i]) << i;
        // The mask leaves only the separator bit, since a button may carry other bits as well,
        // such as the pressed one of the free-space button.
        EXPECT_EQ(bar.GetButtonStyle(i) & TBBS_SEPARATOR, expected[i] == 0 ? TBBS_SEPARATOR : 0u);
    }
    EXPECT_EQ(bar.GetButtonSize(), CSize(51, 22));
    EXPECT_EQ(bar.CommandToIndex(ID_DELETE), 11);
    EXPECT_EQ(bar.CommandToIndex(12345), -1);
}

TEST(MainToolBar, UnknownToolbarResourceLoadsNothing) {
    auto frame = MakeFrame(800, 600);
    CToolBar bar;
    ASSERT_TRUE(bar.Create(frame.get(), WS_CHILD, 5));
    EXPECT_FALSE(bar.LoadToolBar(999));
    EXPECT_EQ(bar.GetCount(), 0);
    // A toolbar whose window was never created refuses even resource 103, which loads well
    // elsewhere.
    CToolBar unmade;
    EXPECT_FALSE(unmade.LoadToolBar(103));
}

// Separators have id 0 and are skipped. Being a set, the result can be compared whole, so a button
// enabled by mistake fails a test just as a missing one does.
std::set<UINT> EnabledButtons(const CToolBar& bar) {
    std::set<UINT> enabled;
    for (int i = 0; i < bar.GetCount(); ++i)
        if (bar.GetItemID(i) != 0 && bar.IsButtonEnabled(bar.GetItemID(i)))
            enabled.insert(bar.GetItemID(i));
    return enabled;
}

TEST(MainToolBar, UpdateButtonsFollowsTheViewAndTheDeleteSetting) {
    auto frame = MakeFrame(800, 600);
    FolderNode root;
    Tile file{"a.txt", 0, 0, &root, 0, 0, 0, 10, 10, nullptr};
    Tile folder{"docs", 1, TILE_FOLDER, &root, 1, 0, 0, 10, 10, nullptr};
    const std::set<UINT> always = {ID_FILE_OPEN, ID_SETTINGS, ID_APP_ABOUT};
    const std::set<UINT> shown = {ID_FILE_OPEN,    ID_SETTINGS,        ID_APP_ABOUT,
                                  ID_RESCAN_DRIVE, ID_SHOW_FREE_SPACE, ID_SHOW_GROWTH};
    // The set is taken by value, so the shared sets stay as they are from case to case.
    auto with = [](std::set<UINT> s, std::initializer_list<UINT> more) {
        s.insert(more);
        return s;
    };
    // A drive's tree has the free-space entry; a folder's and a scan file's have none.
    CFolderTree drive;
    drive.root = new FolderNode;
    drive.root->AddFile(nullptr, "<Free Space: 50.0%>", 19, 10, false);
    // Read back from the node, so it can be set only after AddFile has made the entry at index 0.
    drive.freeSpaceName = drive.root->names[0];
    CFolderTree folderRoot;
    folderRoot.root = new FolderNode;
    struct Case {
        const char* what;
        CFolderTree* tree;
        bool showsFolder;
        Tile* selected;
        int zoomDepth;
        int disableDelete;
        std::set<UINT> enabled;
    };
    // Zoom Out and Zoom Full need a depth above 0, Zoom In a selected folder, Run / Open and
    // Delete a selection. Disabling deletion takes away Delete alone: the file at depth 0 keeps
    // ID_RUN_OPEN when the setting is 1.
    const Case cases[] = {
        {"no drive", nullptr, false, nullptr, 0, 0, always},
        {"root, nothing selected", &drive, true, nullptr, 0, 0, shown},
        {"file at depth 0", &drive, true, &file, 0, 0, with(shown, {ID_RUN_OPEN, ID_DELETE})},
        {"file at depth 0, delete off", &drive, true, &file, 0, 1, with(shown, {ID_RUN_OPEN})},
        {"folder at depth 1", &drive, true, &folder, 1, 0,
         with(shown, {ID_RUN_OPEN, ID_DELETE, ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_FULL})},
        {"nothing selected at depth 1", &drive, true, nullptr, 1, 1,
         with(shown, {ID_ZOOM_OUT, ID_ZOOM_FULL})},
        {"folder root: no free space to show", &folderRoot, true, &file, 0, 0,
         with(always, {ID_RESCAN_DRIVE, ID_RUN_OPEN, ID_DELETE, ID_SHOW_GROWTH})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings settings;
        settings.disable_delete = c.disableDelete;
        CFolderView view;
        view.settings = &settings;
        view.SetDocument(c.tree);
        view.shownFolder = c.showsFolder ? &root : nullptr;
        view.selectedTile = c.selected;
        view.zoomDepth = c.zoomDepth;
        // One toolbar serves all the cases, so the update must also disable what an earlier case
        // left enabled, as ID_DELETE when deletion is switched off in the fourth.
        frame->toolBar.UpdateButtons(&view);
        EXPECT_EQ(EnabledButtons(frame->toolBar), c.enabled);
        // The view points at a tile, a node and a tree that belong to the test; these are taken
        // back before the view is destroyed at the end of the pass.
        view.selectedTile = nullptr;
        view.shownFolder = nullptr;
        view.SetDocument(nullptr);
    }
}

// The id must be on the bar: CommandToIndex gives -1 for any other, and that would go straight to
// GetButtonStyle.
bool Pressed(const CToolBar& bar, UINT id) {
    return (bar.GetButtonStyle(bar.CommandToIndex(id)) & TBBS_PRESSED) != 0;
}

TEST(MainToolBar, ToggleOneIsTheFreeSpaceButtonAndTwoTheGrowthButton) {
    auto frame = MakeFrame(800, 600);
    CMainToolBar& bar = frame->toolBar;
    EXPECT_TRUE(Pressed(bar, ID_SHOW_FREE_SPACE)); // as the view starts showing the free space
    EXPECT_FALSE(Pressed(bar, ID_SHOW_GROWTH));
    bar.SetToggleState(1, false);
    EXPECT_FALSE(Pressed(bar, ID_SHOW_FREE_SPACE));
    // The whole style is compared here, so no other bit may be left behind when the button is
    // released.
    EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_SHOW_FREE_SPACE)), TBBS_BUTTON);
    // 3 and 0 name no toggle. Toggle 1 was released above, so the loop would find any button that
    // these two calls pressed.
    bar.SetToggleState(3, true);
    bar.SetToggleState(0, true);
    for (int i = 0; i < bar.GetCount(); ++i)
        EXPECT_EQ(bar.GetButtonStyle(i) & TBBS_PRESSED, 0u) << i;
    // The two toggles are independent: pressing or releasing one leaves the other as it was.
    bar.SetToggleState(2, true);
    EXPECT_TRUE(Pressed(bar, ID_SHOW_GROWTH));
    EXPECT_FALSE(Pressed(bar, ID_SHOW_FREE_SPACE));
    bar.SetToggleState(1, true);
    bar.SetToggleState(2, false);
    EXPECT_TRUE(Pressed(bar, ID_SHOW_FREE_SPACE));
    EXPECT_FALSE(Pressed(bar, ID_SHOW_GROWTH));
}

// The Qt button that shows a toolbar button.
QAbstractButton* ButtonOf(CToolBar& bar, UINT id) {
    // The button is found by position, as the child widget under the centre of the item's
    // rectangle. The result is null when no button lies there, so callers check it.
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    QPoint centre(r.left + r.Width() / 2, r.top + r.Height() / 2);
    return qobject_cast<QAbstractButton*>(bar.Impl()->widget->childAt(centre));
}

// Presses and releases the left mouse button over a toolbar button.
void Click(CToolBar& bar, UINT id) {
    QAbstractButton* button = ButtonOf(bar, id);
    // A failure here leaves only this helper; the test that called it goes on.
    ASSERT_NE(button, nullptr);
    QPoint local = button->rect().center();
    QPoint global = button->mapToGlobal(local);
    // Qt gives the buttons held after the event: the left one for the press, none for the release.
    // sendEvent delivers at once, so the command has been handled by the time Click returns.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

// Pressed, the Free Space button is drawn sunken: dark along its top and left edges, light
// along its bottom and right; released it is not.
TEST(MainToolBar, PressedFreeSpaceButtonIsDrawnSunken) {
    auto frame = MakeFrame(800, 600);
    CMainToolBar& bar = frame->toolBar;
    QAbstractButton* button = ButtonOf(bar, ID_SHOW_FREE_SPACE);
    ASSERT_NE(button, nullptr);
    const QPalette& pal = button->palette();
    for (bool pressed : {true, false}) {
        SCOPED_TRACE(pressed);
        bar.SetToggleState(1, pressed);
        // grab() renders the widget into a picture, so the frame need not be on the screen.
        const QImage shown = button->grab().toImage();
        const int w = shown.width(), h = shown.height();
        const QRgb dark = pal.color(QPalette::Dark).rgb();
        const QRgb light = pal.color(QPalette::Light).rgb();
        // The samples are taken at the middle of each edge, away from the corners where the dark
        // and the light lines meet.
        const bool sunken = shown.pixel(w / 2, 0) == dark && shown.pixel(0, h / 2) == dark &&
                            shown.pixel(w / 2, h - 1) == light &&
                            shown.pixel(w - 1, h / 2) == light;
        EXPECT_EQ(sunken, pressed);
    }
}

// A button shows the picture drawn for its screen's density, pixel for pixel: at one and at
// two device pixels per unit (those are made when first asked for).
TEST(MainToolBar, ButtonPicturesComeAtEachDensity) {
    auto frame = MakeFrame(800, 600);
    CMainToolBar& bar = frame->toolBar;
    QAbstractButton* open = ButtonOf(bar, ID_FILE_OPEN); // the strip's first picture
    ASSERT_NE(open, nullptr);
    const QSize size = open->iconSize();
    const QRgb text = open->palette().color(QPalette::ButtonText).rgba();
    // Going back to 1 after 2 checks that the picture made for the finer screen does not replace
    // the plain one.
    for (int scale : {1, 2, 1}) {
        SCOPED_TRACE(scale);
        QImage expected = LoadResourceImage(IDR_TOOLBAR, scale)
                              .copy(0, 0, size.width() * scale, size.height() * scale)
                              .convertToFormat(QImage::Format_ARGB32);
        // Opaque black in the drawing is shown in the palette's button text colour. Black with any
        // other alpha is left alone, so transparent pixels stay transparent.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (expected.pixel(x, y) == qRgba(0, 0, 0, 255))
                    expected.setPixel(x, y, text);
        const QImage shown = open->icon().pixmap(size, scale).toImage();
        EXPECT_EQ(shown.size(), expected.size());
        // Premultiplied, all fully transparent pixels are equal whatever colour they carry, so
        // only differences that can be seen count.
        EXPECT_TRUE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                    expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST(MainToolBar, ClickSendsTheCommandToTheFrame) {
    auto frame = MakeFrame(800, 600, true);
    CMainToolBar& bar = frame->toolBar;
    CFolderView noDrive;
    // A view without a shown folder leaves only Open, Settings and About enabled, which is what
    // makes the Rescan click below one on a disabled button.
    bar.UpdateButtons(&noDrive);

    Click(bar, ID_FILE_OPEN);
    Click(bar, ID_RESCAN_DRIVE); // disabled: sends nothing
    Click(bar, ID_APP_ABOUT);
    EXPECT_EQ(frame->commands, (std::vector<UINT>{ID_FILE_OPEN, ID_APP_ABOUT}));

    // A click on Free Space sends its command but leaves the pressed state to the command.
    bar.EnableButton(ID_SHOW_FREE_SPACE, true);
    frame->commands.clear();
    Click(bar, ID_SHOW_FREE_SPACE);
    EXPECT_EQ(frame->commands, (std::vector<UINT>{ID_SHOW_FREE_SPACE}));
    // The button starts pressed. Had the click toggled it, as Qt does with a checkable button,
    // both the style and the Qt button's own state would now be off.
    EXPECT_TRUE(Pressed(bar, ID_SHOW_FREE_SPACE));
    EXPECT_TRUE(ButtonOf(bar, ID_SHOW_FREE_SPACE)->isChecked());
    EXPECT_FALSE(ButtonOf(bar, ID_RESCAN_DRIVE)->isEnabled());
}

TEST(MainFrame, AboutSystemCommandOpensTheAboutBox) {
    auto frame = MakeFrame(400, 300);
    frame->OnSysCommand(ID_APP_ABOUT, 0);
    EXPECT_EQ(frame->aboutBoxes, 1);
    frame->OnSysCommand(0xF060, 0); // SC_CLOSE and the others take the default way
    EXPECT_EQ(frame->aboutBoxes, 1);
}

// A view that counts its refreshes.
struct CountingView : CFolderView {
    std::vector<CFreeDoc*> updates;
    // The base class is not called, so the refresh is noted but not carried out.
    void OnUpdate(CFreeDoc* doc) override { updates.push_back(doc); }
};

TEST(MainFrame, BecomingActiveRefreshesTheView) {
    auto frame = MakeFrame(400, 300);
    CountingView view;
    CFolderTree document;
    // The frame finds the view and the document through the global application object. Both are
    // locals of this test and must be cleared from it before they go out of scope.
    theApp.view = &view;
    theApp.document = &document;
    frame->OnActivateApp(true, 0);
    frame->OnActivateApp(false, 0);
    // Exactly one entry: becoming active passes the application's document on, becoming inactive
    // refreshes nothing.
    EXPECT_EQ(view.updates, (std::vector<CFreeDoc*>{&document}));
    theApp.view = nullptr;
    theApp.document = nullptr;
    frame->OnActivateApp(true, 0); // without a view nothing happens
    EXPECT_EQ(view.updates.size(), 1u);
}

} // namespace
