/*
 * Shows a modal file or folder chooser through Qt and turns the answer into a path and a result
 * code. DoModal takes the path from the test chooser when one is set, otherwise from Qt's dialog,
 * and judges success by the path alone.
 */
#include "platform/FileDialog.h"

#include "platform/Dialog.h"
#include "platform/WndImpl.h"

#include <QFile>
#include <QFileDialog>
#include <utility>

namespace {
std::function<std::string(const std::string&)>& TestChooser() {
    static std::function<std::string(const std::string&)> chooser;
    return chooser;
}
} // namespace

CFileDialog::CFileDialog(std::string title, std::string filter, Kind kind)
    : m_title(std::move(title)), m_filter(std::move(filter)), m_kind(kind) {}

int CFileDialog::DoModal(CWnd* owner) {
    m_path.clear();
    if (TestChooser()) {
        m_path = TestChooser()(m_title);
    } else {
        QWidget* parent =
            owner != nullptr && owner->Impl() != nullptr ? owner->Impl()->widget : nullptr;
        const QString title = QString::fromUtf8(m_title.c_str());
        const QString all = QFileDialog::tr("All files (*)");
        // Qt separates name filters by ";;", so "Scan files (*.json)" is passed as "Scan files
        // (*.json);;All files (*)".
        const QString chosen =
            m_kind == Kind::Folder
                ? QFileDialog::getExistingDirectory(parent, title, QString(),
                                                    QFileDialog::ShowDirsOnly)
                : QFileDialog::getOpenFileName(parent, title, QString(),
                                               QString::fromUtf8(m_filter.c_str()) + ";;" + all);
        // The name's bytes as the file system holds them.
        m_path = QFile::encodeName(chosen).toStdString();
    }
    // A cancelled Qt dialog gives a null string, which encodes to no bytes and so ends as
    // IDCANCEL.
    return m_path.empty() ? IDCANCEL : IDOK;
}

void SetFileDialogForTesting(std::function<std::string(const std::string& title)> chooser) {
    TestChooser() = std::move(chooser);
}
