/*
 * Builds images from XPM data looked up by number, falling back to the plain picture when no
 * denser one exists.
 */
#include "platform/Resources.h"

#include "res/ResourceTable.h"

#include <QGuiApplication>

#include <algorithm>

QImage LoadResourceImage(int id) {
    const char* const* xpm = FindXpmResource(id);
    if (xpm == nullptr)
        return QImage();
    return QImage(xpm);
}

QImage LoadResourceImage(int id, int scale) {
    const char* const* xpm = scale >= 2 ? FindXpmResource(id, 2) : nullptr;
    if (xpm == nullptr)
        return LoadResourceImage(id);
    QImage image(xpm);
    image.setDevicePixelRatio(2);
    return image;
}

int ScreenScale() {
    if (QGuiApplication::instance() == nullptr)
        return 1;
    // The ratio is rounded, then limited: 1.5 gives 2, and 3 also gives 2.
    return std::clamp(qRound(qGuiApp->devicePixelRatio()), 1, 2);
}
