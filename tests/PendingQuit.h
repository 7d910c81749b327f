// A main window that an earlier test of the same process closed asked the application to quit
// while no event loop ran; Qt keeps that request and ends every later modal loop at once.
// Running the application loop once takes the request back.
#pragma once

#include <QCoreApplication>
#include <QTimer>

inline void ForgetEarlierQuit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
