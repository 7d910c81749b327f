#include "platform/EventPump.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
void RunPendingEvents() {
    if (QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForEvents(std::uint32_t milliseconds) {
    if (QCoreApplication::instance() == nullptr) {
        Sleep(milliseconds);
        return;
    }
    // processEvents(flags, ms) does not wait in this Qt; a local loop with a timer does.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(milliseconds), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

const MessagePump kQtPump = {RunPendingEvents, WaitForEvents};
} // namespace

void InstallEventPump() {
    SetMessagePump(&kQtPump);
}
