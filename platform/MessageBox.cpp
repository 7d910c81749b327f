/*
 * Shows a modal Qt message box over the main window and waits for it to close. Icon and caption
 * come from the two helpers; the owner is disabled before the box runs and enabled afterwards only
 * if it was enabled before and still exists.
 */
#include "platform/MessageBox.h"

#include "platform/WinApp.h"
#include "platform/WndImpl.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

namespace {
// Only the icon bits count: 0x40 gives Information, while 0x30 and a plain MB_OK both end in the
// default.
QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::Warning;
    }
}

QString Caption() {
    const CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pszAppName != nullptr)
        return QString::fromUtf8(app->m_pszAppName);
    // Only the last extension is cut: "my.tool.bin" becomes "my.tool".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
} // namespace

int AfxMessageBox(const char* text, UINT type, const char* detail) {
    if (QApplication::instance() == nullptr)
        return 0;
    CWnd* owner = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    // A main window not yet made, or already gone, cannot own the box, which then runs without an
    // owner.
    if (owner != nullptr && !owner->IsWindow())
        owner = nullptr;

    QMessageBox box(IconOf(type), Caption(), QString::fromUtf8(text != nullptr ? text : ""),
                    QMessageBox::Ok);
    // Otherwise Qt guesses the format and could take a text with tags for markup.
    box.setTextFormat(Qt::PlainText);
    if (detail != nullptr && *detail != '\0') {
        box.setInformativeText(QString::fromUtf8(detail));
        // The reason may quote a name, which is shown as written, a size smaller than the text.
        if (auto* line = box.findChild<QLabel*>("qt_msgbox_informativelabel")) {
            line->setTextFormat(Qt::PlainText);
            QFont small = line->font();
            // A font sized in pixels reports -1 here and keeps its size; 10 points become 8.5.
            if (small.pointSizeF() > 0)
                small.setPointSizeF(small.pointSizeF() * 0.85);
            line->setFont(small);
            // A reason names a whole path: room for some fifty characters a line, so it does
            // not stand in a narrow column of broken lines.
            line->setMinimumWidth(QFontMetrics(small).averageCharWidth() * 50);
        }
    }
    box.setWindowModality(Qt::ApplicationModal);
    std::shared_ptr<bool> ownerAlive;
    bool reenable = false;
    if (owner != nullptr) {
        KeepOver(&box, owner);
        ownerAlive = owner->Impl()->alive;
        // An owner that something else has disabled must stay so after the box closes.
        reenable = owner->IsWindowEnabled();
        if (reenable)
            owner->EnableWindow(false);
    }
    box.exec();
    // The flag pointer is null without an owner, but then reenable is false and it is not read.
    if (reenable && *ownerAlive)
        owner->EnableWindow(true);
    return IDOK;
}
