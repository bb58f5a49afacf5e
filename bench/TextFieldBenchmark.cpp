// A 1 MB music string on one line, in the text widgets the editor could use (offscreen, the
// editor's font and field size): the time to set the text, and one keystroke in the middle
// with the repaint it causes (target: 16 ms at the 99th percentile; setting: 1 s).
// The keystroke is reported in wall time and in the GUI thread's CPU time: on a loaded
// machine the wall time's tail is mostly waiting for a core.
// Usage: QT_QPA_PLATFORM=offscreen bench_text_field [CHARACTERS] [KEYSTROKES]
//        (KORRIN_BENCH_ONLY=N runs only the N-th of the variants listed at the end)
#include "editor/MusicStringField.h"
#include "editor/MusicWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The clock counts only the calling thread, and not the time it sleeps or waits for a core. A
// single reading means little: Measure subtracts two, both taken on the GUI thread.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

QFont FieldFont() {
    QFont font(QStringLiteral("IPAGothic"));
    // QFont accepts a family that is not installed; QFontInfo tells which font was really matched,
    // so a mismatch here means falling back to the system's fixed-width font.
    if (QFontInfo(font).family() != QStringLiteral("IPAGothic")) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(14);
    return font;
}

// Repeats the piece until the text is long enough, then cuts it to exactly `chars` UTF-16 units,
// possibly inside a copy: a piece of 16 and a size of 40 give three copies, 48, cut to 40. The
// piece must not be empty, or the loop would not end.
QString MusicOfSize(qsizetype chars, const QString& piece) {
    QString text;
    while (text.size() < chars) {
        text += piece;
    }
    text.truncate(chars);
    return text;
}

// What Measure needs from a widget, so that unlike classes go through the same steps. The
// functions cast the QWidget without a check, so they must only receive a widget that `make` of
// the same variant created.
struct Variant {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&, const QString&)> set;
    std::function<void(QWidget&, int)> placeCaret;
    std::function<QWidget*(QWidget&)> viewport;
};

std::unique_ptr<QWidget> StockField(QPlainTextEdit::LineWrapMode lines,
                                    QTextOption::WrapMode wrap) {
    auto field = std::make_unique<QPlainTextEdit>();
    field->setLineWrapMode(lines);
    field->setWordWrapMode(wrap);
    // A bar that is always there keeps the wrapping width constant; one that appeared with the
    // text would force a second layout.
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return field;
}

Variant Stock(const char* name, QPlainTextEdit::LineWrapMode lines, QTextOption::WrapMode wrap) {
    return {
        name, [lines, wrap] { return StockField(lines, wrap); },
        [](QWidget& w, const QString& text) { static_cast<QPlainTextEdit&>(w).setPlainText(text); },
        [](QWidget& w, int offset) {
            auto& field = static_cast<QPlainTextEdit&>(w);
            // textCursor() returns a copy: moving it does nothing to the field until
            // setTextCursor.
            QTextCursor cursor = field.textCursor();
            cursor.setPosition(offset);
            field.setTextCursor(cursor);
        },
        [](QWidget& w) { return static_cast<QPlainTextEdit&>(w).viewport(); }};
}

Variant Field() {
    return {"MusicStringField (as the editor uses it)",
            [] { return std::make_unique<korrin::MusicStringField>(); },
            [](QWidget& w, const QString& text) {
                auto& field = static_cast<korrin::MusicStringField&>(w);
                field.setMusicString(text);
                field.finishSetting();
            },
            [](QWidget& w, int offset) {
                static_cast<korrin::MusicStringField&>(w).setCaretOffset(offset);
            },
            [](QWidget& w) { return static_cast<korrin::MusicStringField&>(w).viewport(); }};
}

// Takes a copy because it sorts. Quantiles round the index down without interpolating: of 200
// samples the median is index 99 (99.5) and p99 is index 197 (197.01), the third largest.
void Report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    std::printf("  %-26s median %9.2f ms   p99 %9.2f ms   max %9.2f ms   (n=%zu)\n", what, at(0.5),
                at(0.99), samples.back(), samples.size());
}

void Measure(const Variant& variant, const char* textName, const QString& text, int keystrokes) {
    std::printf("%s, %lld characters of %s on one line\n", variant.name,
                static_cast<long long>(text.size()), textName);
    std::unique_ptr<QWidget> widget = variant.make();
    widget->setFont(FieldFont());
    widget->resize(515, 92);
    // Shown before the clock starts, so that creating and exposing the window does not count as
    // setting the text.
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget.get())) {
        std::fprintf(stderr, "the field did not show\n");
    }
    const auto start = Clock::now();
    variant.set(*widget, text);
    // repaint() paints before it returns, whereas update() would only schedule it and leave the
    // painting outside the measured time.
    variant.viewport(*widget)->repaint();
    std::printf("  %-26s %9.2f ms\n", "set the text + repaint", Milliseconds(Clock::now() - start));

    widget->setFocus();
    variant.placeCaret(*widget, static_cast<int>(text.size() / 2));
    // Handles the events left by the focus and caret changes, which would otherwise fall into the
    // first keystroke.
    QApplication::processEvents();
    std::vector<double> samples;
    std::vector<double> cpu;
    const QString keys = QStringLiteral("CDEFGAB");
    for (int i = 0; i < keystrokes; ++i) {
        // The CPU readings lie inside the wall clock's pair. Each key stays in the text, so the
        // line grows by one letter per round.
        const auto begin = Clock::now();
        const double cpuBegin = ThreadCpuMilliseconds();
        QTest::keyClick(widget.get(), keys.at(i % keys.size()).toLatin1());
        variant.viewport(*widget)->repaint();
        cpu.push_back(ThreadCpuMilliseconds() - cpuBegin);
        samples.push_back(Milliseconds(Clock::now() - begin));
    }
    Report("keystroke + repaint", samples);
    Report("  the same, CPU time", cpu);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const qsizetype chars = argc > 1 ? std::atoll(argv[1]) : 1024 * 1024;
    const int keystrokes = argc > 2 ? std::atoi(argv[2]) : 200;
    const QString ascii = MusicOfSize(chars, korrin::MusicWindow::DefaultMusicString());
    const QString japanese = MusicOfSize(chars, QStringLiteral("ドレミファ8O4C#D ソラシド"));
    // The order matters: the loop below picks the text by index, and KORRIN_BENCH_ONLY counts from
    // 0, so 1 is the field with wide characters and 4 the one without wrapping.
    const std::vector<Variant> variants = {
        Field(),
        Field(),
        Stock("QPlainTextEdit, widget width, word or anywhere", QPlainTextEdit::WidgetWidth,
              QTextOption::WrapAtWordBoundaryOrAnywhere),
        Stock("QPlainTextEdit, widget width, anywhere", QPlainTextEdit::WidgetWidth,
              QTextOption::WrapAnywhere),
        Stock("QPlainTextEdit, no wrap", QPlainTextEdit::NoWrap, QTextOption::NoWrap),
    };
    const char* only = std::getenv("KORRIN_BENCH_ONLY");
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // atoi turns a value that is not a number into 0, which runs the first variant; a number
        // past the end runs none.
        if (only == nullptr || std::atoi(only) == static_cast<int>(i)) {
            // The second run of the field types into a line of wide characters.
            const bool wide = i == 1;
            Measure(variants[i], wide ? "mostly japanese" : "ascii", wide ? japanese : ascii,
                    keystrokes);
        }
    }
    return 0;
}
