// Working with the map in the running program, through the window system's own mouse and key
// events: what a click selects, the context menu, double clicks and the three zooms with their
// animation, the keyboard, and the commands the menu and the toolbar send.
#include "ConfigHome.h"
#include "EndApplication.h"
#include "ShownMap.h"
#include "app/MainFrame.h"
#include "app/QuiltmapperApp.h"
#include "model/FolderTree.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/Shell.h"
#include "platform/StatusBar.h"
#include "platform/WndImpl.h"
#include "res/Commands.h"
#include "view/FolderView.h"
#include "view/FormatSize.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The menu a right click or a key opened, as the tracker saw it.
struct ShownMenu {
    int shown = 0;
    std::vector<std::string> texts; // "-" for a separator
    std::vector<bool> grayed;
    std::vector<bool> checked;
    UINT defaultItem = 0;
    CPoint at;
    CWnd* owner = nullptr;
};

// Counts the paints of a widget and keeps what each showed of the buffer.
struct PaintWatch : QObject {
    explicit PaintWatch(WndImpl* impl) : impl(impl) { impl->widget->installEventFilter(this); }
    ~PaintWatch() override {
        if (impl->widget != nullptr)
            impl->widget->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            shown.push_back(impl->backBuffer.copy());
        return false;
    }
    WndImpl* impl;
    std::vector<QImage> shown;
};

class Navigation : public ConfigHomeTest {
protected:
    void SetUp() override {
        ConfigHomeTest::SetUp();
        ASSERT_TRUE(theApp.InitInstance());
        frame = theApp.mainFrame;
        view = theApp.view;
        theApp.settings.animated_zoom = 0;
        BuildTree(*theApp.document);
        view->SetDocument(theApp.document);
        QApplication::processEvents(); // the window comes on screen
        SetPopupMenuTrackerForTesting([this](const CMenu& m, CPoint at, CWnd* owner) {
            Record(m, at, owner);
            return choice;
        });
        SetShellOpenerForTesting([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override {
        SetPopupMenuTrackerForTesting({});
        SetShellOpenerForTesting({});
        EndApplication();
        ConfigHomeTest::TearDown();
    }

    // /data/ : docs/ (deep/ with a.dat and b.dat, report.txt), big.bin, 200 small files that
    // the map shows as placeholders, and the free space.
    static void BuildTree(CFolderTree& tree) {
        tree.Clear();
        tree.rootPath = "/data/";
        auto* deep = new FolderNode;
        deep->AddFile(&tree, "a.dat", 5, 40000, false);
        deep->AddFile(&tree, "b.dat", 5, 20000, false);
        auto* docs = new FolderNode;
        docs->AddFolder("deep", 4, deep, false);
        docs->AddFile(&tree, "report.txt", 10, 30000, false);
        docs->SortBySize();
        auto* root = new FolderNode;
        root->AddFolder("docs", 4, docs, false);
        root->AddFile(&tree, "big.bin", 7, 60000, false);
        for (int i = 0; i < 200; ++i) {
            const std::string name = "small " + std::to_string(i);
            root->AddFile(&tree, name.c_str(), static_cast<std::uint32_t>(name.size()), 150, false);
        }
        tree.totalBytes = 250000;
        tree.usedBytes = root->TotalSize();
        tree.freeBytes = tree.totalBytes - tree.usedBytes;
        const std::string freeName = FreeSpaceName(tree.freeBytes, tree.totalBytes);
        root->AddFile(nullptr, freeName.c_str(), static_cast<std::uint32_t>(freeName.size()),
                      tree.freeBytes, false);
        tree.freeSpaceName = root->names[root->count - 1];
        root->SortBySize();
        tree.root = root;
    }

    void Record(const CMenu& m, CPoint at, CWnd* owner) {
        ++menu.shown;
        menu.texts.clear();
        menu.grayed.clear();
        menu.checked.clear();
        for (int i = 0; i < m.GetMenuItemCount(); ++i) {
            const UINT state = m.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
            const bool separator = (state & MF_SEPARATOR) != 0;
            menu.texts.push_back(separator ? "-" : m.GetMenuString(i, MF_BYPOSITION));
            menu.grayed.push_back((state & MF_GRAYED) != 0);
            menu.checked.push_back((state & MF_CHECKED) != 0);
        }
        menu.defaultItem = m.GetMenuDefaultItem(false);
        menu.at = at;
        menu.owner = owner;
    }

    Tile* Named(const char* name) const { return TileNamed(*view, name); }
    Tile* Special() const {
        for (Tile* t = view->tileHead; t != nullptr; t = t->next)
            if ((t->flags & TILE_SPECIAL) != 0)
                return t;
        return nullptr;
    }
    Tile* Placeholder() const {
        for (Tile* t = view->tileHead; t != nullptr; t = t->next)
            if (t->name == nullptr && t->width > 4 && t->height > 4)
                return t;
        return nullptr;
    }
    static CPoint Centre(const Tile* t) {
        return CPoint(t->x + t->width / 2, t->y + t->height / 2);
    }
    // A point that selects the tile: a folder's title strip, another tile's centre.
    static CPoint On(const Tile* t) {
        return (t->flags & TILE_FOLDER) != 0 ? CPoint(t->x + 5, t->y + 5) : Centre(t);
    }

    void Mouse(QEvent::Type type, CPoint p, Qt::MouseButton button) {
        const QPointF local(p.x, p.y);
        QWidget* w = view->Impl()->widget;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void Click(CPoint p, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, p, button);
        Mouse(QEvent::MouseButtonRelease, p, button);
    }
    void DoubleClick(CPoint p) {
        Click(p);
        Mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* to = nullptr) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(to != nullptr ? to : view->Impl()->widget, &e);
    }
    // Presses and releases the left button over a toolbar button, through the window as the
    // window system delivers a click (which is where the focus follows clicks).
    void ClickToolBar(UINT id) {
        CRect r;
        frame->toolBar.GetItemRect(frame->toolBar.CommandToIndex(id), &r);
        QWidget* bar = frame->toolBar.Impl()->widget;
        QWidget* top = bar->window();
        const QPointF at = bar->mapTo(top, QPoint(r.left + r.Width() / 2, r.top + r.Height() / 2));
        ASSERT_NE(top->windowHandle(), nullptr);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, top->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(top->windowHandle(), &e);
        }
    }

    std::string Title() const { return frame->GetWindowText(); }

    CMainFrame* frame = nullptr;
    CFolderView* view = nullptr;
    ShownMenu menu;
    UINT choice = 0;
    std::vector<std::string> opened;
};

TEST_F(Navigation, ClicksSelectStrictlyInsideAndFoldersByTheirBorderZone) {
    Tile* big = Named("big.bin");
    Tile* docs = Named("docs");
    Tile* report = Named("report.txt");
    ASSERT_NE(big, nullptr);
    ASSERT_NE(docs, nullptr);
    ASSERT_NE(report, nullptr);

    Click(Centre(big));
    EXPECT_EQ(view->selectedTile, big);
    EXPECT_EQ(Title().rfind("/data/big.bin  -  ", 0), 0u) << Title();

    // The frame lines of a tile belong to neither side: a click there selects nothing. Next
    // to the line it is the tile.
    for (CPoint line : {CPoint(big->x, big->y + big->height / 2),
                        CPoint(big->x + big->width, big->y + big->height / 2),
                        CPoint(big->x + big->width / 2, big->y + big->height)}) {
        Click(Centre(report));
        Click(line);
        EXPECT_EQ(view->selectedTile, nullptr) << line.x << "," << line.y;
    }
    Click(CPoint(big->x + 1, big->y + 1));
    EXPECT_EQ(view->selectedTile, big);

    // Rows y + 1 .. y + 15 of a folder select it, over its first contents too; below them
    // the contents are hit.
    Tile* inner = docs->next; // the first of docs' contents, at its top
    ASSERT_EQ(inner->y, docs->y + 12);
    const int mid = inner->x + inner->width / 2;
    for (int row = docs->y + 1; row <= docs->y + 15; ++row) {
        Click(Centre(big));
        Click(CPoint(mid, row));
        EXPECT_EQ(view->selectedTile, docs) << "row " << row - docs->y;
    }
    // Within the frame line, the two pixels of each side and of the bottom select the folder.
    const int row = inner->y + inner->height / 2;
    const int right = docs->x + docs->width, bottom = docs->y + docs->height;
    for (CPoint zone : {CPoint(docs->x + 1, row), CPoint(docs->x + 2, row), CPoint(right - 2, row),
                        CPoint(right - 1, row), CPoint(mid, bottom - 2), CPoint(mid, bottom - 1)}) {
        Click(Centre(big));
        Click(zone);
        EXPECT_EQ(view->selectedTile, docs) << zone.x - docs->x << "," << zone.y - docs->y;
    }
    Click(CPoint(mid, docs->y + 16));
    EXPECT_EQ(view->selectedTile, inner);
    EXPECT_EQ(Title().rfind("/data/docs/" + std::string(inner->name) + "  -  ", 0), 0u) << Title();

    // The free-space panel and a placeholder stand for nothing: the selection goes.
    for (const Tile* nothing : {Special(), Placeholder()}) {
        ASSERT_NE(nothing, nullptr);
        Click(Centre(big));
        Click(Centre(nothing));
        EXPECT_EQ(view->selectedTile, nullptr);
        EXPECT_EQ(Title().rfind("/data/  -  ", 0), 0u) << Title();
    }
}

// The pictures shown, each with the tick count when it was shown; the test's clock moves only
// when the view sleeps.
struct StepWatch : QObject {
    explicit StepWatch(WndImpl* impl) : impl(impl) {
        SetTickSourceForTesting([this] { return now; });
        SetSleepForTesting([this](std::uint32_t ms) {
            slept.push_back(ms);
            now += ms;
        });
        impl->widget->installEventFilter(this);
    }
    ~StepWatch() override {
        impl->widget->removeEventFilter(this);
        SetTickSourceForTesting({});
        SetSleepForTesting({});
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            // Several paints within one step show one picture: the last counts.
            if (!ticks.empty() && ticks.back() == now)
                shown.back() = impl->backBuffer.copy();
            else {
                ticks.push_back(now);
                shown.push_back(impl->backBuffer.copy());
            }
        }
        return false;
    }
    WndImpl* impl;
    std::uint32_t now = 100000;
    std::vector<std::uint32_t> slept;
    std::vector<std::uint32_t> ticks;
    std::vector<QImage> shown;
};

// The smallest rectangle (edges included) holding every pixel that differs between two pictures.
QRect Changed(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The outlines of a zoom, one step every 25 ms of the tick count: zooming in on a folder away
// from the window's corner they grow from the folder's own outline to the window; zooming out
// they shrink from the window toward its centre. Without the animation nothing is outlined.
TEST_F(Navigation, ZoomOutlinesGrowFromTheFolderAndShrinkToTheCentre) {
    const QRect window(0, 0, view->GetWidth(), view->GetHeight());
    for (bool in : {true, false}) {
        theApp.settings.animated_zoom = 1;
        view->ZoomFull();
        if (!in)
            view->ZoomIn(Named("docs"));
        const QImage before = view->Impl()->backBuffer.copy();
        Tile* deep = Named("deep");
        ASSERT_NE(deep, nullptr);
        if (in) {
            ASSERT_GT(deep->x, 0);
            ASSERT_GT(deep->y, 0);
        }
        const QRect folder(deep->x, deep->y, deep->width + 1, deep->height + 1);
        StepWatch watch(view->Impl());
        if (in)
            view->ZoomIn(deep);
        else
            view->ZoomOut();
        EXPECT_EQ(watch.slept, std::vector<std::uint32_t>(16, 25)) << in;
        ASSERT_GE(watch.ticks.size(), 16u) << in;
        for (std::size_t i = 1; i < 16; ++i)
            EXPECT_EQ(watch.ticks[i] - watch.ticks[0], 25 * i) << in;
        // The first pass: each step adds one outline to the picture.
        std::vector<QRect> outlines;
        for (std::size_t i = 0; i < 8; ++i)
            outlines.push_back(Changed(i == 0 ? before : watch.shown[i - 1], watch.shown[i]));
        EXPECT_EQ(outlines.front(), in ? folder : window) << in;
        for (std::size_t i = 1; i < 8; ++i) {
            const QRect& outer = in ? outlines[i] : outlines[i - 1];
            const QRect& inner = in ? outlines[i - 1] : outlines[i];
            EXPECT_TRUE(outer.contains(inner) && outer != inner) << in << ", step " << i;
            if (!in) {
                EXPECT_LE((inner.center() - window.center()).manhattanLength(), 2) << i;
            }
        }
    }

    theApp.settings.animated_zoom = 0;
    view->ZoomFull();
    for (bool in : {true, false}) {
        StepWatch watch(view->Impl());
        if (in)
            view->ZoomIn(Named("docs"));
        else
            view->ZoomOut();
        EXPECT_TRUE(watch.slept.empty()) << in;
        const QImage after = view->Impl()->backBuffer.copy();
        for (const QImage& shown : watch.shown)
            EXPECT_EQ(shown, after) << in; // the map as it is, never an outline over it
    }
}

// Only the old and the new selection are painted again, the new one highlighted.
TEST_F(Navigation, SelectionRepaintsOnlyTheTwoTiles) {
    Tile* big = Named("big.bin");
    Tile* report = Named("report.txt");
    Click(Centre(big));
    const QImage before = view->Impl()->backBuffer.copy();
    Click(Centre(report));
    const QImage after = view->Impl()->backBuffer.copy();
    const QRect changed(big->x, big->y, big->width + 1, big->height + 1);
    const QRect changedToo(report->x, report->y, report->width + 1, report->height + 1);
    int outside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && !changed.contains(x, y) &&
                !changedToo.contains(x, y))
                ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(QColor(after.pixel(report->x + 3, report->y + 3)), QColor(Qt::black));
    EXPECT_NE(QColor(after.pixel(big->x + 3, big->y + 3)), QColor(Qt::black));
}

TEST_F(Navigation, ContextMenuIsBuiltForWhatLiesUnderTheCursor) {
    const std::vector<std::string> texts = {"Zoom &In",
                                            "Zoom &Out",
                                            "Zoom &Full",
                                            "-",
                                            "&Run / Open",
                                            "&Delete",
                                            "-",
                                            "&Open Drive...",
                                            "&Rescan Drive",
                                            "Rescan &Folder",
                                            "&Show Free Space",
                                            "Show &Growth"};
    struct Case {
        const char* what;
        bool disableDelete;
        std::vector<bool> grayed;
    };
    // Rescan Folder takes the shown folder where no entry is selected, but not the free space.
    const std::vector<bool> nothingGrayed(12, false);
    const std::vector<bool> freeSpace = {true,  true,  true,  false, true,  true,
                                         false, false, false, true,  false, false};
    const std::vector<bool> noEntry = {true,  true,  true,  false, true,  true,
                                       false, false, false, false, false, false};
    const std::vector<bool> noDelete = {false, false, false, false, false, true,
                                        false, false, false, false, false, false};
    const Case cases[] = {
        {"big.bin", false, nothingGrayed}, {"docs", false, nothingGrayed},
        {"free", false, freeSpace},        {"placeholder", false, noEntry},
        {"big.bin", true, noDelete},       {"free", true, freeSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.disableDelete ? " without delete" : ""));
        theApp.settings.disable_delete = c.disableDelete ? 1 : 0;
        const std::string what = c.what;
        const Tile* t = what == "free"          ? Special()
                        : what == "placeholder" ? Placeholder()
                                                : Named(c.what);
        ASSERT_NE(t, nullptr);
        const int before = menu.shown;
        Click(On(t), Qt::RightButton);
        ASSERT_EQ(menu.shown, before + 1);
        EXPECT_EQ(menu.texts, texts);
        EXPECT_EQ(menu.grayed, c.grayed);
        EXPECT_EQ(menu.checked, std::vector<bool>({false, false, false, false, false, false, false,
                                                   false, false, false, true, false}));
        EXPECT_EQ(menu.defaultItem, ID_ZOOM_IN);
        EXPECT_EQ(menu.owner, frame);
        CPoint screen = On(t);
        view->ClientToScreen(&screen);
        EXPECT_EQ(menu.at, screen);
        // The right click selected what it names, as the commands act on the selection.
        EXPECT_EQ(view->selectedTile, c.grayed[0] ? nullptr : t);
    }

    // Free space hidden: no check mark.
    frame->SendCommand(ID_SHOW_FREE_SPACE);
    Click(Centre(Named("big.bin")), Qt::RightButton);
    EXPECT_FALSE(menu.checked[10]);

    // A folder's tree has no free space to show: the item is grayed and not checked either.
    frame->SendCommand(ID_SHOW_FREE_SPACE);
    theApp.document->freeSpaceName = nullptr;
    Click(Centre(Named("big.bin")), Qt::RightButton);
    EXPECT_TRUE(menu.grayed[10]);
    EXPECT_FALSE(menu.checked[10]);
}

// A chosen item reaches the application as its command, as if from the toolbar.
TEST_F(Navigation, MenuChoicesAndToolbarButtonsAreCarriedOutByTheApplication) {
    FolderNode* root = theApp.document->root;
    choice = ID_ZOOM_IN;
    Click(CPoint(Named("docs")->x + 5, Named("docs")->y + 5), Qt::RightButton);
    ASSERT_NE(view->shownFolder, root);
    EXPECT_EQ(view->zoomDepth, 1);
    EXPECT_TRUE(frame->toolBar.IsButtonEnabled(ID_ZOOM_OUT));

    frame->toolBar.OnButtonClicked(frame->toolBar.CommandToIndex(ID_ZOOM_OUT));
    EXPECT_EQ(view->shownFolder, root);
    EXPECT_EQ(view->zoomDepth, 0);

    Tile* docs = Named("docs");
    Click(CPoint(docs->x + 5, docs->y + 5));
    frame->toolBar.OnButtonClicked(frame->toolBar.CommandToIndex(ID_ZOOM_IN));
    Tile* deep = Named("deep");
    ASSERT_NE(deep, nullptr);
    Click(CPoint(deep->x + 5, deep->y + 5));
    frame->toolBar.OnButtonClicked(frame->toolBar.CommandToIndex(ID_ZOOM_IN));
    EXPECT_EQ(view->zoomDepth, 2);
    choice = ID_ZOOM_FULL;
    Click(Centre(Named("a.dat")), Qt::RightButton);
    EXPECT_EQ(view->shownFolder, root);
    EXPECT_EQ(view->zoomDepth, 0);

    choice = ID_SHOW_FREE_SPACE;
    Click(Centre(Named("big.bin")), Qt::RightButton);
    EXPECT_EQ(view->showFreeSpace, 0);
    // The new layout dropped the selection: no button offers to act on it any more.
    EXPECT_EQ(view->selectedTile, nullptr);
    EXPECT_FALSE(frame->toolBar.IsButtonEnabled(ID_RUN_OPEN));
    EXPECT_FALSE(frame->toolBar.IsButtonEnabled(ID_DELETE));
    EXPECT_EQ(Special(), nullptr);
    EXPECT_EQ(frame->toolBar.GetButtonStyle(frame->toolBar.CommandToIndex(ID_SHOW_FREE_SPACE)) &
                  TBBS_PRESSED,
              0u);
}

// Two levels down the zoom depth is 2 and the files there take depth 2's colour; out again
// one level at a time, or to the root at once.
TEST_F(Navigation, DoubleClicksZoomIntoFoldersAndOpenFiles) {
    FolderNode* root = theApp.document->root;
    DoubleClick(CPoint(Named("docs")->x + 5, Named("docs")->y + 5));
    EXPECT_EQ(view->zoomDepth, 1);
    EXPECT_EQ(Title().rfind("/data/docs/  -  ", 0), 0u) << Title();
    DoubleClick(CPoint(Named("deep")->x + 5, Named("deep")->y + 5));
    EXPECT_EQ(view->zoomDepth, 2);
    EXPECT_EQ(view->shownFolder, root->children[0]->children[0]);
    Tile* a = Named("a.dat");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->depth, 2);
    EXPECT_EQ(FromQColor(QColor(view->Impl()->backBuffer.pixel(a->x + 5, a->y + 5))),
              RGB(255, 255, 0)); // the rainbow's depth 2

    DoubleClick(Centre(a));
    EXPECT_EQ(opened, std::vector<std::string>{"/data/docs/deep/a.dat"});
    EXPECT_EQ(view->selectedTile, a);

    view->ZoomOut();
    EXPECT_EQ(view->zoomDepth, 1);
    EXPECT_EQ(view->shownFolder, root->children[0]);
    view->ZoomFull();
    EXPECT_EQ(view->zoomDepth, 0);
    EXPECT_EQ(view->shownFolder, root);

    // Nothing happens on the free space or a placeholder.
    DoubleClick(Centre(Special()));
    DoubleClick(Centre(Placeholder()));
    EXPECT_EQ(view->shownFolder, root);
    EXPECT_EQ(opened.size(), 1u);
}

// The status bar names what the pointer is on, and the shown folder when it is off the map; the
// map is neither laid out nor painted again for it.
TEST_F(Navigation, StatusBarNamesWhatThePointerIsOn) {
    const CStatusBar& status = frame->statusBar;
    const std::uint64_t free = theApp.document->freeBytes;
    const std::string shown =
        "/data/  -  " + FormatSize(180000, 180000, false) + "  -  204 files, 2 folders";
    EXPECT_EQ(status.GetText(), shown);
    const Tile* head = view->tileHead;
    Tile* placeholder = Placeholder();
    ASSERT_NE(placeholder, nullptr);
    struct Case {
        CPoint at;
        std::string text;
    };
    const Case cases[] = {
        {Centre(Named("big.bin")), "/data/big.bin  -  " + FormatSize(60000, 60000, false)},
        {On(Named("docs")),
         "/data/docs/  -  " + FormatSize(90000, 90000, false) + "  -  3 files, 1 folder"},
        {On(Named("deep")),
         "/data/docs/deep/  -  " + FormatSize(60000, 60000, false) + "  -  2 files, 0 folders"},
        {Centre(Special()), "Free space of the drive  -  " + FormatSize(free, free, false) +
                                "  -  " + FormatSize(free, 250000, true)},
        {Centre(placeholder), "/data/  -  entries too small to show"},
    };
    {
        PaintWatch watch(view->Impl());
        for (const Case& c : cases) {
            const QPointF local(c.at.x, c.at.y);
            QMouseEvent move(QEvent::MouseMove, local, view->Impl()->widget->mapToGlobal(local),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->Impl()->widget, &move);
            EXPECT_EQ(status.GetText(), c.text);
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->Impl()->widget, &leave);
        EXPECT_EQ(status.GetText(), shown);
        QApplication::processEvents();
        EXPECT_TRUE(watch.shown.empty());
        EXPECT_EQ(view->tileHead, head);
    }
    // Zoomed in, off the map it tells the folder shown.
    view->ZoomIn(Named("docs"));
    EXPECT_EQ(status.GetText(),
              "/data/docs/  -  " + FormatSize(90000, 90000, false) + "  -  3 files, 1 folder");

    // A deleted folder stays as an entry of size 0 without its record: no file is counted for
    // it, nor for a deleted file.
    FolderNode* docs = view->shownFolder;
    const std::pair<const char*, std::string> deletes[] = {
        {"deep", FormatSize(30000, 30000, false) + "  -  1 file, 0 folders"},
        {"report.txt", FormatSize(0, 0, false) + "  -  0 files, 0 folders"},
    };
    for (const auto& [name, text] : deletes) {
        std::uint32_t index = 0;
        while (index < docs->count && std::string(docs->names[index]) != name)
            ++index;
        ASSERT_TRUE(theApp.document->RemoveDeletedEntry(docs, index)) << name;
        view->OnUpdate(view->GetDocument());
        EXPECT_EQ(status.GetText(), "/data/docs/  -  " + text) << name;
    }
}

// The outlines reach the screen one by one over the old picture, which is whole again at the
// end; zooms that cannot move show nothing.
TEST_F(Navigation, AnimationDrawsOverTheOldPictureAndLeavesItAsItWas) {
    theApp.settings.animated_zoom = 1;
    Click(Centre(Named("big.bin")));
    const QImage before = view->Impl()->backBuffer.copy();
    {
        PaintWatch watch(view->Impl());
        view->ZoomOut();
        view->ZoomFull();
        view->ZoomIn(Named("big.bin")); // a file has no folder to show
        view->ZoomIn(nullptr);
        EXPECT_TRUE(watch.shown.empty());
        EXPECT_NE(view->selectedTile, nullptr); // nothing was laid out again
    }
    {
        PaintWatch watch(view->Impl());
        view->AnimateZoom(CRect(10, 20, 110, 90), CRect(0, 0, view->GetWidth(), view->GetHeight()));
        EXPECT_EQ(view->Impl()->backBuffer, before);
        int withOutlines = 0;
        for (const QImage& shown : watch.shown)
            withOutlines += shown != before;
        EXPECT_GE(withOutlines, 15); // every frame but the last of the second pass
    }

    // A double click on a folder: the first frame is the folder's own outline, inverted over
    // the old picture with the folder selected.
    Tile* docs = Named("docs");
    Click(On(docs));
    const QImage selected = view->Impl()->backBuffer.copy();
    const QPoint top(docs->x + docs->width / 2, docs->y);
    PaintWatch watch(view->Impl());
    DoubleClick(On(docs));
    EXPECT_EQ(view->zoomDepth, 1);
    ASSERT_GE(watch.shown.size(), 16u);
    EXPECT_EQ(watch.shown.front().pixel(top), ~selected.pixel(top) | 0xFF000000u);
}

TEST_F(Navigation, ResizeLaysOutAgainAndDropsTheSelection) {
    Click(Centre(Named("big.bin")));
    ASSERT_NE(view->selectedTile, nullptr);
    CRect r;
    frame->GetWindowRect(&r);
    frame->SetWindowPos(nullptr, 0, 0, r.Width() - 100, r.Height() - 50, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(view->selectedTile, nullptr);
    EXPECT_FALSE(frame->toolBar.IsButtonEnabled(ID_RUN_OPEN));
    Tile* big = Named("big.bin");
    ASSERT_NE(big, nullptr);
    int right = 0;
    for (const Tile* t = view->tileHead; t != nullptr; t = t->next)
        right = std::max(right, t->x + t->width);
    EXPECT_EQ(right, view->GetWidth() - 1);
}

TEST_F(Navigation, KeysDoWhatTheMouseAndTheToolbarDo) {
    FolderNode* root = theApp.document->root;
    Tile* docs = Named("docs");
    Click(CPoint(docs->x + 5, docs->y + 5));
    Key(Qt::Key_Return);
    EXPECT_EQ(view->zoomDepth, 1);
    Click(Centre(Named("report.txt")));
    Key(Qt::Key_Enter);
    EXPECT_EQ(opened, std::vector<std::string>{"/data/docs/report.txt"});
    Key(Qt::Key_Delete); // no key deletes
    EXPECT_NE(Named("report.txt"), nullptr);
    Key(Qt::Key_Escape);
    EXPECT_EQ(view->selectedTile, nullptr);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(view->shownFolder, root);

    Click(CPoint(Named("docs")->x + 5, Named("docs")->y + 5));
    Key(Qt::Key_Return);
    Click(CPoint(Named("deep")->x + 5, Named("deep")->y + 5));
    Key(Qt::Key_Return);
    EXPECT_EQ(view->zoomDepth, 2);
    Key(Qt::Key_Home);
    EXPECT_EQ(view->zoomDepth, 0);
    EXPECT_EQ(view->shownFolder, root);

    // The context menu at the selection, from either key; F10 alone opens nothing.
    Tile* big = Named("big.bin");
    Click(Centre(big));
    Key(Qt::Key_F10);
    EXPECT_EQ(menu.shown, 0);
    Key(Qt::Key_F10, Qt::ShiftModifier);
    Key(Qt::Key_Menu);
    EXPECT_EQ(menu.shown, 2);
    EXPECT_EQ(view->selectedTile, big);
    EXPECT_FALSE(menu.grayed[0]);
    CPoint screen = Centre(big);
    view->ClientToScreen(&screen);
    EXPECT_EQ(menu.at, screen);

    // F5 rescans: a tree without a path to scan is shown again from its root.
    Click(CPoint(Named("docs")->x + 5, Named("docs")->y + 5));
    Key(Qt::Key_Return);
    theApp.document->rootPath.clear();
    Key(Qt::Key_F5);
    EXPECT_EQ(view->shownFolder, root);
    EXPECT_EQ(view->zoomDepth, 0);
    EXPECT_TRUE(frame->IsWindowEnabled());
}

// Whatever has the focus inside the window after a click on the toolbar (a grayed button, a
// toggle), and sent straight to the toolbar or the frame, every key acts as on the map.
TEST_F(Navigation, KeysActWhateverHasTheFocusInTheWindow) {
    FolderNode* root = theApp.document->root;
    // Each round sends its keys where the focus is after a click, or to one widget.
    auto focused = [this] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : frame->Impl()->widget;
    };
    struct Round {
        const char* where;
        UINT click; // 0: none
        std::function<QWidget*()> target;
    };
    const Round rounds[] = {
        {"after a click on a grayed button", ID_ZOOM_OUT, focused},
        {"after a click on the Free Space button", ID_SHOW_FREE_SPACE, focused},
        {"the toolbar", 0, [this] { return frame->toolBar.Impl()->widget; }},
        {"the frame", 0, [this] { return frame->Impl()->widget; }},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.where);
        view->ZoomFull();
        view->SetFocus();
        if (round.click != 0) {
            ClickToolBar(round.click);
            EXPECT_NE(QApplication::focusWidget(), view->Impl()->widget);
        }
        const std::function<QWidget*()>& target = round.target;
        view->Select(Named("docs"));
        Key(Qt::Key_Return, Qt::NoModifier, target());
        ASSERT_EQ(view->zoomDepth, 1);
        Key(Qt::Key_Backspace, Qt::NoModifier, target());
        EXPECT_EQ(view->zoomDepth, 0);
        view->Select(Named("docs"));
        Key(Qt::Key_Return, Qt::NoModifier, target());
        view->Select(Named("deep"));
        Key(Qt::Key_Return, Qt::NoModifier, target());
        ASSERT_EQ(view->zoomDepth, 2);
        Key(Qt::Key_Home, Qt::NoModifier, target());
        EXPECT_EQ(view->shownFolder, root);

        view->Select(Named("big.bin"));
        Key(Qt::Key_Return, Qt::NoModifier, target());
        EXPECT_EQ(opened.back(), "/data/big.bin");
        const int menus = menu.shown;
        Key(Qt::Key_Menu, Qt::NoModifier, target());
        Key(Qt::Key_F10, Qt::ShiftModifier, target());
        EXPECT_EQ(menu.shown, menus + 2);
        Key(Qt::Key_Escape, Qt::NoModifier, target());
        EXPECT_EQ(view->selectedTile, nullptr);

        bool picker = false;
        QTimer::singleShot(0, [&picker] {
            for (CWnd* w : CWnd::TopLevelWindows())
                if (auto* d = dynamic_cast<CDialog*>(w); d != nullptr && d->IsModal()) {
                    picker = true;
                    d->OnCancel();
                }
        });
        Key(Qt::Key_O, Qt::ControlModifier, target());
        EXPECT_TRUE(picker);

        // F5 rescans; with no path to scan the tree is shown again from its root.
        view->Select(Named("docs"));
        Key(Qt::Key_Return, Qt::NoModifier, target());
        const std::string path = theApp.document->rootPath;
        theApp.document->rootPath.clear();
        Key(Qt::Key_F5, Qt::NoModifier, target());
        theApp.document->rootPath = path;
        EXPECT_EQ(view->zoomDepth, 0);
    }
}

TEST_F(Navigation, AboutBoxFromTheToolbarAndCtrlOOpensTheDrivePicker) {
    struct Seen {
        std::string caption, version;
        bool icon = false;
        bool frameEnabled = true;
    } seen;
    QTimer::singleShot(0, [&seen, this] {
        for (CWnd* w : CWnd::TopLevelWindows()) {
            auto* dialog = dynamic_cast<CDialog*>(w);
            if (dialog == nullptr || !dialog->IsWindowVisible())
                continue;
            seen.caption = dialog->GetWindowText();
            seen.frameEnabled = frame->IsWindowEnabled();
            for (CWnd* child : dialog->Children()) {
                const std::string text = child->GetWindowText();
                if (text.rfind("Quiltmapper", 0) == 0)
                    seen.version = text;
                if (auto* label = dynamic_cast<QLabel*>(child->Impl()->widget))
                    seen.icon = seen.icon || !label->pixmap().isNull();
            }
            dynamic_cast<CButton*>(dialog->GetDlgItem(IDOK))->Click();
        }
    });
    frame->toolBar.OnButtonClicked(frame->toolBar.CommandToIndex(ID_APP_ABOUT));
    EXPECT_EQ(seen.caption, "About Quiltmapper");
    EXPECT_EQ(seen.version, "Quiltmapper Version 1.3.5");
    EXPECT_TRUE(seen.icon);
    EXPECT_FALSE(seen.frameEnabled);
    EXPECT_TRUE(frame->IsWindowEnabled());

    std::string picker;
    QTimer::singleShot(0, [&picker] {
        for (CWnd* w : CWnd::TopLevelWindows())
            if (auto* dialog = dynamic_cast<CDialog*>(w); dialog != nullptr && dialog->IsModal()) {
                picker = dialog->GetWindowText();
                dialog->OnCancel();
            }
    });
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(picker, "Select Drive to View");
    EXPECT_EQ(view->shownFolder, theApp.document->root); // cancelled: the map stays
}

} // namespace
