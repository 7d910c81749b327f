// The drive table (which mounts are listed, their kinds and root paths) and the drive picker on
// a replaced table: its window, the sorted list with icons, and what OK, a double click,
// Cancel, Escape and the close box return.
#include "model/DriveDialog.h"
#include "ConfigHome.h"
#include "platform/Controls.h"
#include "platform/DriveTable.h"
#include "platform/FileDialog.h"
#include "platform/ImageList.h"
#include "platform/ListCtrl.h"
#include "platform/SystemMetrics.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks the rules of the mount table with plain function calls, then runs the picker modally on a
// table the test supplies. Run queues the test's lambda before DoModal blocks, so the lambda works
// inside the modal loop, sends events to the real Qt widgets and has to end the dialog; the value
// DoModal returns is then compared. That value is a drive's position in the table, not its row:
// rows are sorted by name and carry the position as item data. The replaced table and folder
// chooser are shared by the whole process, so they are set before a run and cleared afterwards.
TEST(DriveTable, ListsWhatUsersCanScan) {
    struct Case {
        const char* fsType;
        const char* mountPoint;
        bool listed;
    };
    // Type and mount point both count: ext4 is listed at "/home" but refused at "relative", which
    // is no absolute path.
    const Case cases[] = {
        {"ext4", "/", true},
        {"overlay", "/", true}, // "/" whatever it is
        {"rootfs", "/", true},
        {"ext4", "/home", true},
        {"nfs4", "/srv/share", true},
        {"vfat", "/media/usb", true},
        {"btrfs", "/var/lib", true},
        {"proc", "/proc", false},
        {"sysfs", "/sys", false},
        {"cgroup", "/sys/fs/cgroup/cpu", false},
        {"cgroup2", "/sys/fs/cgroup", false},
        {"devpts", "/dev/pts", false},
        {"tmpfs", "/run", false},
        {"squashfs", "/snap/core/1", false},
        {"ext4", "relative", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsListedDrive(c.fsType, c.mountPoint), c.listed)
            << c.fsType << " at " << c.mountPoint;
}

TEST(DriveTable, KindFollowsDeviceAndFileSystem) {
    struct Case {
        const char* device;
        const char* fsType;
        const char* mountPoint;
        DriveKind kind;
    };
    // The "nonexistent" device names keep the real hardware of the test machine out of the answer,
    // so the kind has to come from the file system type and the mount point: ext4 at "/" is fixed,
    // vfat under "/media" is removable.
    const Case cases[] = {
        {"/dev/nonexistent1", "ext4", "/", DriveKind::Fixed},
        {"server:/export", "nfs4", "/net/export", DriveKind::Remote},
        {"//server/share", "cifs", "/mnt/share", DriveKind::Remote},
        {"user@host:", "fuse.sshfs", "/home/u/remote", DriveKind::Remote},
        {"/dev/sr0", "iso9660", "/media/cdrom", DriveKind::Optical},
        {"/dev/nonexistent2", "udf", "/mnt/dvd", DriveKind::Optical},
        {"tmpfs", "tmpfs", "/tmp", DriveKind::Ram},
        {"/dev/nonexistent3", "vfat", "/media/user/STICK", DriveKind::Removable},
        {"/dev/nonexistent4", "exfat", "/run/media/user/CARD", DriveKind::Removable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveKindOf(c.device, c.fsType, c.mountPoint), c.kind) << c.mountPoint;
}

TEST(DriveTable, FilesBoundOverFilesAreNoDrives) {
    std::string dir = std::string(::testing::TempDir()) + "qm-mounts-XXXXXX";
    // mkdtemp writes the final name over the six X's in place, so dir holds the real path from
    // here on.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string file = dir + "/hosts";
    std::ofstream(file) << "127.0.0.1 localhost\n";
    EXPECT_TRUE(MountPointIsFolder(dir, DriveKind::Fixed));
    // A bind mount can cover a single file with another, so a mount point need not be a folder,
    // and such an entry has nothing to list.
    EXPECT_FALSE(MountPointIsFolder(file, DriveKind::Fixed));
    // A local mount point that has gone counts as no folder.
    EXPECT_FALSE(MountPointIsFolder(dir + "/gone", DriveKind::Removable));
    // A remote mount point is not looked at: its server may not answer.
    EXPECT_TRUE(MountPointIsFolder(dir + "/gone", DriveKind::Remote));
    std::filesystem::remove_all(dir);
}

TEST(DriveTable, RootPathIsTheMountPointWithOneSlash) {
    // The root already ends in its slash and must not become "//".
    EXPECT_EQ(DriveRootPath("/"), "/");
    EXPECT_EQ(DriveRootPath("/home"), "/home/");
    EXPECT_EQ(DriveRootPath("/media/usb/"), "/media/usb/");
    // A run of slashes at the end shrinks to one.
    EXPECT_EQ(DriveRootPath("/media/usb//"), "/media/usb/");
}

TEST(DriveTable, MountedTableHasTheRootAndNoKernelFileSystems) {
    // Reads the real mounts of the machine, so the test checks just what holds on any of them.
    std::vector<DriveInfo> drives = GetDriveTable();
    ASSERT_FALSE(drives.empty());
    int roots = 0;
    for (const DriveInfo& d : drives) {
        roots += d.mountPoint == "/" ? 1 : 0;
        EXPECT_TRUE(IsListedDrive(d.fsType, d.mountPoint)) << d.mountPoint;
        EXPECT_NE(d.displayName.find("(" + d.mountPoint + ")"), std::string::npos) << d.displayName;
        // Compares every pair, skipping an entry's own address. Mounts can be stacked on one
        // folder, and the table must still name that folder once.
        for (const DriveInfo& other : drives) {
            if (&other != &d) {
                EXPECT_NE(other.mountPoint, d.mountPoint);
            }
        }
    }
    // For the same reason the root has to appear exactly once, not merely at least once.
    EXPECT_EQ(roots, 1);
}

DriveInfo Drive(const std::string& mountPoint, const std::string& name, DriveKind kind) {
    DriveInfo d;
    d.mountPoint = mountPoint;
    d.fsType = "ext4";
    d.displayName = name + " (" + mountPoint + ")";
    // A name no theme knows forces the built-in picture, so the icon checks do not depend on the
    // desktop's theme.
    d.iconNames = {"no-such-icon-in-any-theme"};
    d.kind = kind;
    return d;
}

// Drive numbers 0, 1, 2; by name (ignoring case) the list shows 2, 1, 0. There is no home
// folder, so the picker adds no row for it.
class DriveDialogTest : public ConfigHomeTest {
protected:
    void SetUp() override {
        // The base runs first, because the next line builds on home.
        ConfigHomeTest::SetUp();
        setenv("HOME", (home + "/no-such-home").c_str(), 1);
        // The capitals are mixed on purpose of the sort: by plain byte order "Filesystem root"
        // would come before "backup". Row 1 is also drive 1, so a mix-up of row and number shows
        // at rows 0 and 2.
        SetDriveTableForTesting([] {
            return std::vector<DriveInfo>{
                Drive("/", "Filesystem root", DriveKind::Fixed),
                Drive("/tmp/qm-backup", "backup", DriveKind::Removable),
                Drive("/srv/archive", "Archive", DriveKind::Remote),
            };
        });
    }
    void TearDown() override {
        // Runs after a failed assertion as well, so a test's table does not leak into the next
        // one.
        SetDriveTableForTesting({});
        ConfigHomeTest::TearDown();
    }

    // Runs the dialog modally; `act` runs inside the modal loop and must end it.
    static int Run(CDriveDialog& dialog, const std::function<void(CDriveDialog&)>& act) {
        // A zero timer fires once an event loop runs, which here is the one inside DoModal. The
        // function is copied into the timer, while the dialog is held by reference and outlives
        // the call.
        QTimer::singleShot(0, [&dialog, act] {
            act(dialog);
            // A failed ASSERT inside the lambda leaves just the lambda, with the dialog still
            // open. Without this way out DoModal would never return and the whole test run would
            // hang.
            if (dialog.IsWindowVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog.EndDialog(-2);
            }
        });
        return dialog.DoModal(nullptr);
    }

    static QListWidget* Widget(CDriveDialog& dialog) {
        // An unchecked cast: it holds as long as the list control is built on a QListWidget.
        return static_cast<QListWidget*>(dialog.GetDriveList()->Impl()->widget);
    }

    static void DoubleClick(CDriveDialog& dialog, int item) {
        // Item views take mouse events on their viewport, and visualItemRect gives its
        // coordinates, so the point needs no conversion for the local position.
        QWidget* viewport = Widget(dialog)->viewport();
        QPointF at = Widget(dialog)->visualItemRect(Widget(dialog)->item(item)).center();
        // The order in which Qt reports a double click: the second press arrives as
        // MouseButtonDblClick, and each release follows its press.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The last but one argument is the set of buttons still held, which is empty on a
            // release of the only one.
            QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        }
    }

    static void Key(CWnd* wnd, int key) {
        // Sent straight to the given window's widget, so it arrives whichever widget has the
        // focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(wnd->Impl()->widget, &press);
    }
};

TEST_F(DriveDialogTest, ListsTheTableByNameWithIconsAndNothingSelected) {
    CDriveDialog dialog;
    EXPECT_EQ(Run(dialog,
                  [](CDriveDialog& d) {
                      EXPECT_EQ(d.GetWindowText(), "Select Drive to View");
                      CListCtrl* list = d.GetDriveList();
                      ASSERT_NE(list, nullptr);
                      ASSERT_EQ(list->GetItemCount(), 3);
                      EXPECT_EQ(list->GetItemText(0), "Archive (/srv/archive)");
                      EXPECT_EQ(list->GetItemText(1), "backup (/tmp/qm-backup)");
                      EXPECT_EQ(list->GetItemText(2), "Filesystem root (/)");
                      for (int i = 0; i < 3; ++i) {
                          // Rows 0, 1, 2 carry drive numbers 2, 1, 0.
                          EXPECT_EQ(list->GetItemData(i), 2 - i);
                          EXPECT_EQ(list->GetItemState(i, LVIS_SELECTED), 0u);
                          // No theme has the icon: the built-in picture stands in.
                          EXPECT_FALSE(Widget(d)->item(i)->icon().isNull()) << i;
                      }
                      EXPECT_EQ(list->GetSelectedCount(), 0u);
                      ASSERT_NE(list->GetImageList(), nullptr);
                      EXPECT_EQ(list->GetImageList()->GetImageCount(), 3);
                      // RootPathOf takes a drive number, not a row, and adds the closing slash.
                      EXPECT_EQ(d.RootPathOf(1), "/tmp/qm-backup/");
                      // Three drives use 0 to 2, and with no home row 3 is out of range, which
                      // gives an empty path.
                      EXPECT_EQ(d.RootPathOf(3), "");
                      d.OnCancel();
                  }),
              -1);
}

TEST_F(DriveDialogTest, OkReturnsTheSelectedDrivesNumberAndNothingWithoutASelection) {
    CDriveDialog dialog;
    EXPECT_EQ(Run(dialog,
                  [](CDriveDialog& d) {
                      auto* ok = dynamic_cast<CButton*>(d.GetDlgItem(IDOK));
                      ASSERT_NE(ok, nullptr);
                      // OK with no selection must be refused, as there is no number to return.
                      ok->Click();
                      EXPECT_TRUE(d.IsWindowVisible()); // nothing selected: stays open
                      // The first item shown is drive 2.
                      ASSERT_TRUE(d.GetDriveList()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED));
                      // One selection at a time: the second replaces the first.
                      d.GetDriveList()->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
                      EXPECT_EQ(d.GetDriveList()->GetSelectedCount(), 1u);
                      // Row 1 is selected by now, which carries drive number 1.
                      ok->Click();
                  }),
              1);
    // Enter presses the default button, OK.
    EXPECT_EQ(Run(dialog,
                  [](CDriveDialog& d) {
                      // Row 2 is drive 0. Zero is a real choice here, so callers have to test for
                      // -1 and not for a false value.
                      d.GetDriveList()->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
                      Key(&d, Qt::Key_Return);
                  }),
              0);
}

TEST_F(DriveDialogTest, DoubleClickOnAnItemChoosesIt) {
    CDriveDialog dialog;
    // Nothing is selected beforehand: the double click has to pick row 0 itself, which is drive 2.
    EXPECT_EQ(Run(dialog, [](CDriveDialog& d) { DoubleClick(d, 0); }), 2);
}

TEST_F(DriveDialogTest, CancelEscapeAndCloseBoxReturnMinusOne) {
    const std::function<void(CDriveDialog&)> ways[] = {
        [](CDriveDialog& d) { dynamic_cast<CButton*>(d.GetDlgItem(IDCANCEL))->Click(); },
        [](CDriveDialog& d) { Key(d.GetDriveList(), Qt::Key_Escape); },
        [](CDriveDialog& d) {
            // The event a window manager's close button leads to, sent to the dialog's own widget.
            QCloseEvent close;
            QApplication::sendEvent(d.Impl()->widget, &close);
        },
    };
    for (const auto& way : ways) {
        CDriveDialog dialog;
        EXPECT_EQ(Run(dialog,
                      [&way](CDriveDialog& d) {
                          // A row is selected first, so a way out that wrongly returned the
                          // selection would give 2 instead of -1.
                          d.GetDriveList()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                          way(d);
                      }),
                  -1);
    }
}

TEST_F(DriveDialogTest, EmptyTableGivesAnEmptyList) {
    SetDriveTableForTesting([] { return std::vector<DriveInfo>{}; });
    CDriveDialog dialog;
    EXPECT_EQ(Run(dialog,
                  [](CDriveDialog& d) {
                      EXPECT_EQ(d.GetDriveList()->GetItemCount(), 0);
                      // With no rows there can be no selection, so OK leaves the dialog open here
                      // too.
                      dynamic_cast<CButton*>(d.GetDlgItem(IDOK))->Click();
                      EXPECT_TRUE(d.IsWindowVisible());
                      d.OnCancel();
                  }),
              -1);
}

// The home folder, when it is no drive of its own, is the first row whatever the names, and
// choosing it gives the number after the drives'.
TEST_F(DriveDialogTest, HomeFolderComesFirstUnlessItIsADrive) {
    // Replaces the missing folder the fixture put in HOME.
    setenv("HOME", home.c_str(), 1); // a folder of its own, no mount point
    CDriveDialog dialog;
    EXPECT_EQ(Run(dialog,
                  [this](CDriveDialog& d) {
                      CListCtrl* list = d.GetDriveList();
                      ASSERT_EQ(list->GetItemCount(), 4);
                      EXPECT_EQ(list->GetItemText(0), "Home folder (~)");
                      // The drives take 0 to 2, so the home row gets 3, though it is shown first.
                      // By name alone it would come last, after "Filesystem root".
                      EXPECT_EQ(list->GetItemData(0), 3);
                      EXPECT_EQ(list->GetItemText(1), "Archive (/srv/archive)");
                      EXPECT_EQ(list->GetImageList()->GetImageCount(), 4);
                      // The path has its symbolic links resolved, so a temporary folder reached
                      // through a link still compares equal.
                      EXPECT_EQ(d.RootPathOf(3), std::filesystem::canonical(home).string() + "/");
                      DoubleClick(d, 0);
                  }),
              3);
    // Now the home folder is itself a mount point, written with a closing slash. It must still be
    // recognised, leaving two rows instead of three, sorted by name.
    SetDriveTableForTesting([this] {
        return std::vector<DriveInfo>{Drive("/", "Filesystem root", DriveKind::Fixed),
                                      Drive(home + "/", "Home", DriveKind::Fixed)};
    });
    CDriveDialog again;
    EXPECT_EQ(Run(again,
                  [](CDriveDialog& d) {
                      EXPECT_EQ(d.GetDriveList()->GetItemCount(), 2);
                      EXPECT_EQ(d.GetDriveList()->GetItemText(0), "Filesystem root (/)");
                      d.OnCancel();
                  }),
              -1);
}

// From the keyboard: the first Down after tabbing into the list selects the first row, the
// next the second, Enter takes it; the row with the focus is framed in the highlight colour.
TEST_F(DriveDialogTest, FirstDownSelectsTheFirstRowAndTheFocusedRowIsFramed) {
    CDriveDialog dialog;
    EXPECT_EQ(Run(dialog,
                  [](CDriveDialog& d) {
                      CListCtrl* list = d.GetDriveList();
                      QListWidget* widget = Widget(d);
                      // hasFocus is true just for a widget in the active window, so the dialog is
                      // made active first.
                      QApplication::setActiveWindow(d.Impl()->widget);
                      // Focus that comes by Tab marks a current row but must not select it.
                      widget->setFocus(Qt::TabFocusReason);
                      ASSERT_TRUE(widget->hasFocus());
                      const QColor highlight = widget->palette().color(QPalette::Highlight);
                      const QRect row = widget->visualItemRect(widget->item(0));
                      const QImage before = widget->viewport()->grab().toImage();
                      // The left edge at mid height lies on the frame drawn around the focused
                      // row.
                      EXPECT_EQ(before.pixelColor(row.left(), row.center().y()), highlight);
                      EXPECT_EQ(list->GetSelectedCount(), 0u);

                      // Row 0 already has the focus, so an ordinary step down would land on row 1.
                      // The first Down has to select row 0 instead.
                      Key(list, Qt::Key_Down);
                      EXPECT_EQ(list->GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED),
                                LVIS_SELECTED | LVIS_FOCUSED);
                      Key(list, Qt::Key_Down);
                      EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
                      EXPECT_EQ(list->GetSelectedCount(), 1u);
                      const QImage after = widget->viewport()->grab().toImage();
                      // The frame has moved on with the focus to row 1, so row 0 has lost it.
                      EXPECT_NE(after.pixelColor(row.left(), row.center().y()), highlight);
                      // Row 1 is chosen, which is drive 1.
                      Key(list, Qt::Key_Return);
                  }),
              1);
}

// The list has the focus when the picker opens: the first Down, wherever the window system sends
// it, selects the first row, and Return chooses it.
TEST_F(DriveDialogTest, ListHasTheFocusAtOpenSoDownAndReturnChooseTheFirstRow) {
    CDriveDialog dialog;
    EXPECT_EQ(Run(dialog,
                  [](CDriveDialog& d) {
                      QApplication::setActiveWindow(d.Impl()->widget);
                      // Nothing here sets the focus by hand: the dialog has to have given it to
                      // the list when it opened.
                      ASSERT_EQ(QApplication::focusWidget(), Widget(d));
                      for (int key : {Qt::Key_Down, Qt::Key_Return}) {
                          QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                          // Asks for the focus widget again at each key, as a real key press would
                          // find it.
                          QApplication::sendEvent(QApplication::focusWidget(), &press);
                          // Return ends the dialog, so the selection is checked after Down alone.
                          if (key == Qt::Key_Down) {
                              EXPECT_EQ(d.GetDriveList()->GetItemState(0, LVIS_SELECTED),
                                        LVIS_SELECTED);
                          }
                      }
                  }),
              2); // "Archive", first by name
}

// "Open Folder..." asks the desktop's folder chooser; a folder chosen ends the picker with it,
// a cancel leaves the picker open.
TEST_F(DriveDialogTest, OpenFolderEndsThePickerWithTheChosenFolder) {
    std::vector<std::string> asked;
    // Empty at first, which the picker takes as a cancelled chooser.
    std::string answer;
    // Captures by reference, so the lambda in the modal loop can change the answer between the two
    // clicks.
    SetFileDialogForTesting([&](const std::string& title) {
        asked.push_back(title);
        return answer;
    });
    CDriveDialog dialog;
    EXPECT_EQ(Run(dialog,
                  [&answer](CDriveDialog& d) {
                      auto* button =
                          dynamic_cast<CButton*>(d.GetDlgItem(CDriveDialog::kOpenFolderId));
                      ASSERT_NE(button, nullptr);
                      EXPECT_EQ(button->GetWindowText(), "Open Folder...");
                      button->Click();
                      EXPECT_TRUE(d.IsWindowVisible());
                      answer = "/srv/some folder";
                      button->Click();
                  }),
              CDriveDialog::kFolderChosen);
    // Cleared here because the hook refers to locals of this test and the fixture's TearDown does
    // not reset it.
    SetFileDialogForTesting({});
    // Two entries show that the cancelled click reached the chooser as well.
    EXPECT_EQ(asked, (std::vector<std::string>{"Open Folder", "Open Folder"}));
    EXPECT_EQ(dialog.folderPath, "/srv/some folder");
}

// The list is as wide as its longest name needs, the buttons move with its right edge, and a
// name wider than the screen leaves the dialog no wider than the screen.
TEST_F(DriveDialogTest, ListIsAsWideAsItsLongestName) {
    SetDriveTableForTesting([] {
        return std::vector<DriveInfo>{Drive("/", "Filesystem root", DriveKind::Fixed),
                                      Drive("/srv/backups/usrcopy", "usrcopy", DriveKind::Fixed)};
    });
    CDriveDialog dialog;
    int narrowWidth = 0;
    EXPECT_EQ(Run(dialog,
                  [&narrowWidth](CDriveDialog& d) {
                      QListWidget* widget = Widget(d);
                      // Row 1 is "usrcopy (/srv/backups/usrcopy)", longer than "Filesystem root
                      // (/)" in row 0.
                      const QRect longest = widget->visualItemRect(widget->item(1));
                      // The width the row asks for by itself, whatever room it was given.
                      const QSize needed = widget->sizeHintForIndex(widget->model()->index(1, 0));
                      EXPECT_GE(widget->viewport()->width(), needed.width());
                      EXPECT_GE(longest.width(), needed.width());
                      // A scroll bar would mean that the row does not fit after all.
                      EXPECT_FALSE(widget->horizontalScrollBar()->isVisible());
                      CRect list, ok, dialogRect;
                      d.GetDriveList()->GetWindowRect(&list);
                      d.GetDlgItem(IDOK)->GetWindowRect(&ok);
                      d.GetWindowRect(&dialogRect);
                      // Both rectangles are in screen coordinates, so their right edges compare
                      // directly.
                      EXPECT_EQ(ok.right, list.right);
                      // Kept for the second run, which needs a width to be compared with.
                      narrowWidth = dialogRect.Width();
                      d.OnCancel();
                  }),
              -1);
    SetDriveTableForTesting([] {
        return std::vector<DriveInfo>{
            Drive("/" + std::string(3000, 'x'), "very long", DriveKind::Fixed)};
    });
    CDriveDialog wide;
    EXPECT_EQ(Run(wide,
                  [narrowWidth](CDriveDialog& d) {
                      CRect dialogRect;
                      d.GetWindowRect(&dialogRect);
                      // The dialog must still have grown for the long name: a fixed width would
                      // pass the screen limit below without it.
                      EXPECT_GT(dialogRect.Width(), narrowWidth);
                      EXPECT_LE(dialogRect.Width(), GetSystemMetrics(SM_CXMAXIMIZED));
                      // The left edge must stay on the screen too, since a wide dialog that is
                      // centred could be pushed past it.
                      EXPECT_GE(dialogRect.left, 0);
                      d.OnCancel();
                  }),
              -1);
}

} // namespace
