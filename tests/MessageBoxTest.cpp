// The message box: OK with the warning icon, the program file's name as its caption, the
// reason as a second line, modal over the main window.
#include "platform/MessageBox.h"
#include "OwnerWindow.h"
#include "PendingQuit.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Owner = OwnerWindow;

// Makes a temporary window the application's main window and opens a message box over it. A queued
// callback copies the box's state into a local struct and clicks OK while AfxMessageBox waits, and
// the checks follow once it has returned.
TEST(MessageBox, FailedShowsOkAndAWarningModallyOverTheMainWindow) {
    ForgetEarlierQuit();
    Owner owner;
    ASSERT_TRUE(owner.Make());
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    CWnd* savedMain = app->m_pMainWnd;
    app->m_pMainWnd = &owner;

    struct Seen {
        bool shown = false;
        QString text, detail, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // Starts as the opposite of the expected value, so a callback that never ran cannot
        // satisfy the check.
        bool ownerEnabled = true;
        bool modal = false;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda, so seen.shown stays false.
        ASSERT_NE(box, nullptr);
        seen = {true,
                box->text(),
                box->informativeText(),
                box->windowTitle(),
                box->icon(),
                box->standardButtons(),
                owner.IsWindowEnabled(),
                box->isModal()};
        // Ends the modal loop; without it AfxMessageBox would keep waiting.
        box->button(QMessageBox::Ok)->click();
    });
    const int result = AfxMessageBox("failed", MB_OK, "Permission denied");
    // Restored before the checks, because a failed ASSERT returns early and would leave the
    // application pointing at a destroyed local window.
    app->m_pMainWnd = savedMain;

    EXPECT_EQ(result, IDOK);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "failed");
    EXPECT_EQ(seen.detail, "Permission denied");
    EXPECT_EQ(seen.caption, "quiltmapper_tests"); // this program file's name
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

} // namespace
