// The yardstick for start-up time: the smallest Qt Widgets program that shows a window.
// With KORRIN_STARTUP_PROBE=exit it prints "first-paint <ns since the epoch>" at its first
// paint and ends, exactly like korrinmusic's welcome window does (bench/first_paint.sh).
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("KorrinMusic"));
        const char* mode = std::getenv("KORRIN_STARTUP_PROBE");
        if (mode == nullptr) {
            return;
        }
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("first-paint %lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        if (std::strcmp(mode, "exit") == 0) {
            std::_Exit(0);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(330, 151);
    window.show();
    return app.exec();
}
