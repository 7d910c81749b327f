// The reference for the start-up benchmark: a bare Qt Widgets program that shows one empty
// window of the main window's default size and ends as soon as it is first painted.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (seen)
            return;
        seen = true;
        QTimer::singleShot(0, [] {
            std::puts("painted");
            std::fflush(stdout);
            std::_Exit(0);
        });
    }
    bool seen = false;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle("bare");
    window.resize(1100, 760);
    window.show();
    return QApplication::exec();
}
