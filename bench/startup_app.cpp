// The program as `quiltmapper` starts it, ending as soon as its main window is first painted:
// one run is one start-up, timed from outside by bench/startup.sh.
#include "app/ProgramMain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {
// On the first paint of a top-level window, ends once the paints that go with it are done.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->isWindow()) {
                seen = true;
                QTimer::singleShot(0, [] {
                    std::puts("painted");
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            }
        }
        return false;
    }
    bool seen = false;
};

void WatchPaints() {
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchPaints)
QM_EARLY_START;

int main(int argc, char** argv) {
    return QuiltmapperMain(argc, argv);
}
