// Popup menus: items as built, the menu the user sees, and the choice reaching the owner.
#include "platform/Menu.h"
#include "platform/FrameWnd.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks menus in two ways: one is built and read back directly, then the same four items are
// shown as a real Qt popup that a queued callback inspects and answers while the track call waits.
// Owner records each command id it receives, so a test can tell a choice sent as a command from
// one handed back as the return value.
struct Owner : CFrameWnd {
    bool OnCommand(UINT id) override {
        commands.push_back(id);
        return true;
    }
    // Does nothing because the fixture holds Owner by value. An MFC-style frame deletes itself at
    // this point, which must not happen to a member object.
    void PostNcDestroy() override {}
    std::vector<UINT> commands;
};

// Null text makes a separator. The menu must already be created, since its item count is used as
// the insert position.
void Append(CMenu& menu, UINT id, const char* text, UINT state) {
    MENUITEMINFO info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
    info.fType = text != nullptr ? MFT_STRING : MFT_SEPARATOR;
    info.dwTypeData = text;
    // The length leaves out the terminating null: "&Zoom" gives 5.
    info.cch = text != nullptr ? static_cast<UINT>(std::char_traits<char>::length(text)) : 0;
    info.fState = state;
    info.wID = id;
    menu.InsertMenuItem(static_cast<UINT>(menu.GetMenuItemCount()), &info, true);
}

// Zoom (default), a separator, Show (checked), Gone (grayed).
void Build(CMenu& menu) {
    menu.CreatePopupMenu();
    Append(menu, 11, "&Zoom", MFS_DEFAULT);
    // The separator gets id 99 so that reading back 0 shows the id was dropped.
    Append(menu, 99, nullptr, 0);
    Append(menu, 12, "&Show", MFS_CHECKED);
    Append(menu, 13, "&Gone", MFS_GRAYED);
}

TEST(Menu, ItemsStandAsInserted) {
    CMenu menu;
    EXPECT_EQ(menu.GetMenuItemCount(), -1);
    Build(menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 4);
    EXPECT_EQ(menu.GetMenuItemID(1), 0u); // a separator has no id
    EXPECT_EQ(menu.GetMenuState(1, MF_BYPOSITION), MF_SEPARATOR);
    // Without MF_BYPOSITION the first argument is a command id, so 12 means Show, not a position.
    EXPECT_EQ(menu.GetMenuState(12, 0), MF_CHECKED);
    EXPECT_EQ(menu.GetMenuState(13, 0), MF_GRAYED);
    EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), "&Zoom");
    EXPECT_EQ(menu.GetMenuDefaultItem(false), 11u);
    // Position 7 lies past the last item, 3, and yields the all-ones error value.
    EXPECT_EQ(menu.GetMenuState(7, MF_BYPOSITION), 0xFFFFFFFFu);

    MENUITEMINFO before;
    before.fMask = MIIM_ID | MIIM_TYPE;
    before.dwTypeData = "First";
    before.cch = 5;
    before.wID = 10;
    EXPECT_TRUE(menu.InsertMenuItem(11, &before, false)); // before the item with id 11
    EXPECT_EQ(menu.GetMenuItemID(0), 10u);
    // No item has id 77, so there is no place to insert before and the call fails.
    EXPECT_FALSE(menu.InsertMenuItem(77, &before, false));
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_EQ(menu.GetMenuItemCount(), -1);
}

class MenuShown : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                   300, 200, nullptr, 0));
        Build(menu);
    }
    void TearDown() override { owner.DestroyWindow(); }

    // Runs `act` on the popup as soon as it is up; returns what the track call returned.
    UINT Track(UINT flags, std::function<void(QMenu*)> act) {
        // Queued before the blocking track call, so it runs inside the menu's own event loop. The
        // callback must close the popup, or the call would not return.
        QTimer::singleShot(0, [this, act] {
            popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr)
                return;
            pos = popup->pos();
            // Entries are appended and never cleared, so a test that tracks twice would see both
            // lists.
            for (QAction* a : popup->actions())
                actions.push_back(a->isSeparator() ? "-"
                                                   : a->text().toStdString() +
                                                         (a->isEnabled() ? "" : " grayed") +
                                                         (a->isChecked() ? " checked" : "") +
                                                         (a->font().bold() ? " bold" : ""));
            isDefault = popup->defaultAction() == popup->actions().front();
            act(popup);
        });
        return menu.TrackPopupMenuEx(flags, 40, 50, &owner);
    }
    static void Press(QMenu* popup, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(popup, &press);
    }

    Owner owner;
    CMenu menu;
    // After tracking ends, tests only compare this with null and do not use the widget.
    QMenu* popup = nullptr;
    QPoint pos;
    std::vector<std::string> actions;
    bool isDefault = false;
};

TEST_F(MenuShown, ChoiceGoesToTheOwnerAsACommand) {
    const UINT result = Track(TPM_RIGHTBUTTON, [](QMenu* popup) {
        // Return triggers the active action, so index 2 is made active first. That is Show, whose
        // id 12 must reach the owner.
        popup->setActiveAction(popup->actions()[2]);
        Press(popup, Qt::Key_Return);
    });
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(actions,
              (std::vector<std::string>{"&Zoom bold", "-", "&Show checked", "&Gone grayed"}));
    EXPECT_TRUE(isDefault);
    EXPECT_EQ(pos, QPoint(40, 50));
    // Without TPM_RETURNCMD the result only tells success; the id arrives through OnCommand.
    EXPECT_NE(result, 0u);
    EXPECT_EQ(owner.commands, std::vector<UINT>{12});
}

TEST_F(MenuShown, ReturnCmdGivesTheChoiceInsteadAndEscapeChoosesNothing) {
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [](QMenu* popup) {
                        popup->setActiveAction(popup->actions()[0]);
                        Press(popup, Qt::Key_Return);
                    }),
              11u);
    EXPECT_EQ(Track(TPM_RETURNCMD, [](QMenu* popup) { Press(popup, Qt::Key_Escape); }), 0u);
    Track(0, [](QMenu* popup) { Press(popup, Qt::Key_Escape); });
    // Covers all three calls: a returned choice is not also sent, and Escape sends nothing with or
    // without TPM_RETURNCMD.
    EXPECT_TRUE(owner.commands.empty());
}

} // namespace
