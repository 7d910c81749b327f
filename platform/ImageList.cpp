/*
 * Keeps a list of drive icons and hands out their positions. AddDriveIcon tries the desktop's
 * theme first and falls back to the pictures of Qt's style. Create must come before it, as it
 * makes the object that holds the icons.
 */
#include "platform/ImageList.h"

#include "platform/DriveTable.h"
#include "platform/ImageListImpl.h"

#include <QApplication>
#include <QStyle>

namespace {
// The pictures that come with the program's widget toolkit, one per kind of drive.
QIcon BuiltInDriveIcon(DriveKind kind) {
    QStyle* style = QApplication::style();
    if (style == nullptr)
        return QIcon();
    switch (kind) {
    case DriveKind::Remote:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case DriveKind::Optical:
        return style->standardIcon(QStyle::SP_DriveCDIcon);
    case DriveKind::Removable:
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    // These two share the hard disk picture returned below the switch.
    case DriveKind::Fixed:
    case DriveKind::Ram:
        break;
    }
    return style->standardIcon(QStyle::SP_DriveHDIcon);
}
} // namespace

CImageList::CImageList() = default;

CImageList::~CImageList() = default;

bool CImageList::Create(int cx, int cy) {
    if (cx <= 0 || cy <= 0)
        return false;
    // A second Create drops the icons added so far, and their indexes with them.
    m_impl = std::make_unique<ImageListImpl>();
    m_impl->size = QSize(cx, cy);
    return true;
}

int CImageList::AddDriveIcon(const DriveInfo& drive) {
    if (m_impl == nullptr)
        return -1;
    QIcon icon;
    for (const std::string& name : drive.iconNames) {
        QString themed = QString::fromStdString(name);
        if (QIcon::hasThemeIcon(themed)) {
            icon = QIcon::fromTheme(themed);
            break;
        }
    }
    if (icon.isNull())
        icon = BuiltInDriveIcon(drive.kind);
    // Even an empty icon is added, so each drive gets an index: the third one added gets 3 - 1 =
    // 2.
    m_impl->icons.push_back(icon);
    return static_cast<int>(m_impl->icons.size()) - 1;
}

int CImageList::GetImageCount() const {
    return m_impl != nullptr ? static_cast<int>(m_impl->icons.size()) : 0;
}
