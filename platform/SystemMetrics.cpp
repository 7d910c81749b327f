/*
 * Answers size questions from Qt's primary screen and application font, read anew on each call,
 * with fixed fallbacks while no application object exists.
 */
#include "platform/SystemMetrics.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

int GetSystemMetrics(int index) {
    const QScreen* screen =
        QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    if (screen == nullptr)
        return 0;
    switch (index) {
    case SM_CXSCREEN:
        return screen->geometry().width();
    case SM_CYSCREEN:
        return screen->geometry().height();
    case SM_CXMAXIMIZED:
        return screen->availableGeometry().width();
    case SM_CYMAXIMIZED:
        return screen->availableGeometry().height();
    default:
        return 0;
    }
}

int DesktopTextScale() {
    constexpr double kUsualPoints = 10.0;
    if (QGuiApplication::instance() == nullptr)
        return 1000;
    const QFont font = QGuiApplication::font();
    double points = font.pointSizeF();
    // A font set in pixels reports no point size, so it is converted at 96 dots per inch: 20
    // pixels count as 15 points, a scale of 1500.
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / 96.0;
    if (points <= kUsualPoints)
        return 1000;
    return static_cast<int>(points * 1000.0 / kUsualPoints + 0.5);
}

int ScaledForDesktopText(int pixels) {
    // The product is widened before multiplying so it cannot overflow int; adding 500 rounds: 11
    // pixels at 1600 give 18100 / 1000 = 18.
    return static_cast<int>((static_cast<long long>(pixels) * DesktopTextScale() + 500) / 1000);
}
