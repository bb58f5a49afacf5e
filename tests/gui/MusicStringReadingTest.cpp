/*
 * Puts a music string field, a status label and the reading object that links them into one shown
 * window, then checks what the user sees there: character styles, red waves, tooltips and status
 * texts. The window is built anew for each test. A test sets a text, has it parsed on the spot and
 * hands the parse over together with a generation number, which must match for the parse to be
 * taken. Checks then read the field's lists of styles and marks, or render the viewport and look
 * at its pixels.
 */
#include "editor/MusicStringReading.h"

#include "common/UiFonts.h"
#include "editor/MusicStringField.h"
#include "editor/MusicStringParse.h"

#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

using korrin::MusicStringField;
using korrin::MusicStringParse;
using korrin::MusicStringReading;
using korrin::TextKind;

namespace {

using Styles = std::vector<std::uint8_t>;

// The field gives its styles as bytes, so a kind is cast before it is compared. A plain 0 in the
// expected values is a character without a kind, such as a space or freshly inserted text.
std::uint8_t S(TextKind kind) {
    return static_cast<std::uint8_t>(kind);
}

// Grey, black and white pixels cannot pass, since their three channels are equal and would have to
// be above 150 and below 120 at once.
bool IsWaveRed(QRgb pixel) {
    return qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

} // namespace

class MusicStringReadingTest : public QObject {
    Q_OBJECT

private:
    // Owns the field and the label as child widgets. The raw pointers below are valid from init()
    // to cleanup() and dangle after that until the next init().
    std::unique_ptr<QWidget> window_;
    MusicStringField* field_ = nullptr;
    QLabel* status_ = nullptr;
    MusicStringReading* reading_ = nullptr;
    // Runs on through all tests without a reset, so no two calls of ShowParsed() share a number.
    std::uint64_t generation_ = 0;

    MusicStringField& f() { return *field_; }

    // Sets `text` and shows the parse of it, as the editor does when the worker delivers.
    void ShowParsed(const QString& text) {
        f().setPlainText(text);
        // The parse and Show() get the same number. With different numbers the parse is dropped,
        // as show_ignoresTheParseOfAnOlderText checks.
        auto parsed = MusicStringParse::Parse(text, ++generation_);
        reading_->Show(*parsed, generation_);
    }

    QImage Rendered() {
        // The image has the size of the viewport, so points from cursorRect() index its pixels
        // directly.
        QImage image(f().viewport()->size(), QImage::Format_RGB32);
        f().viewport()->render(&image);
        return image;
    }

    // Whether any pixel of the wave colour lies under characters [begin, end) of line 0.
    bool WaveUnder(const QImage& image, int begin, int end) {
        const int left = f().cursorRect(begin).left();
        const int right = f().cursorRect(end).left();
        const QRect line = f().cursorRect(begin);
        // Looks from the middle of the line to two rows below its bottom, where an underline can
        // lie.
        for (int y = line.top() + line.height() / 2; y < line.bottom() + 3; ++y) {
            // One pixel is left out on the left and two caret-side columns on the right, so a
            // neighbour's wave does not count: with carets at 10 and 17, x runs from 11 to 15.
            for (int x = left + 1; x < right - 1; ++x) {
                if (IsWaveRed(image.pixel(x, y))) {
                    return true;
                }
            }
        }
        return false;
    }

    QString ToolTipAt(int position) {
        const QRect caret = f().cursorRect(position);
        // Three pixels right of the caret is inside the character that follows `position`, not on
        // the border between two characters.
        const QPoint point(caret.left() + 3, caret.center().y());
        QHelpEvent event(QEvent::ToolTip, point, f().viewport()->mapToGlobal(point));
        QToolTip::hideText();
        QCoreApplication::sendEvent(f().viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        field_ = new MusicStringField(window_.get());
        field_->setFont(korrin::UiFonts::MusicString(14));
        field_->setMinimumSize(515, 92);
        status_ = new QLabel(window_.get());
        layout->addWidget(field_);
        layout->addWidget(status_);
        reading_ = new MusicStringReading(*field_, *status_, window_.get());
        window_->show();
        // Caret rectangles and rendering need a window that is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
        f().setFocus();
    }
    void cleanup() { window_.reset(); }

    // Characters, not bytes: "あ" is three bytes of the parser's text and one here.
    void styles_followTheParsersReading() {
        ShowParsed(QStringLiteral("あC# 4.O4>,]"));
        // One entry per character of the 11: the space has none of the kinds, and O, its 4 and the
        // > all count as octave.
        const Styles expected = {
            S(TextKind::Ignored), S(TextKind::Note), S(TextKind::Accidental), 0,
            S(TextKind::Length),  S(TextKind::Dot),  S(TextKind::Octave),     S(TextKind::Octave),
            S(TextKind::Octave),  S(TextKind::Rest), S(TextKind::Bracket)};
        QCOMPARE(f().characterStyles(), expected);
    }

    void styles_drawTheTextInTheirColours() {
        ShowParsed(QStringLiteral("xxxxC"));
        f().setCaretOffset(5); // the caret is black
        const QImage image = Rendered();
        // The darkest pixel of the skipped letters is grey, of the note black.
        const auto darkest = [&](int begin, int end) {
            const QRect line = f().cursorRect(begin);
            int best = 255;
            for (int y = line.top(); y <= line.bottom(); ++y) {
                for (int x = line.left(); x < f().cursorRect(end).left(); ++x) {
                    best = std::min(best, qGray(image.pixel(x, y)));
                }
            }
            return best;
        };
        // Between 60 and 180 the skipped letters are neither black like the note nor as light as
        // the background.
        QVERIFY2(darkest(0, 4) > 60, "skipped text is not black");
        QVERIFY(darkest(0, 4) < 180);
        QVERIFY(darkest(4, 5) < 40);
    }

    void marks_areUnderlinedWithTheirReasons() {
        ShowParsed(QStringLiteral("あO12CD.E"));
        // The characters are あ 0, O 1, 1 2, 2 3, C 4, D 5, the dot 6 and E 7. So the marks cover
        // あ, the whole of O12, and the dot that follows a note without a length.
        QCOMPARE(f().marks().size(), std::size_t{3});
        QCOMPARE(f().marks()[0].begin, 0);
        QCOMPARE(f().marks()[0].end, 1);
        QCOMPARE(f().marks()[1].begin, 1);
        QCOMPARE(f().marks()[1].end, 4);
        QCOMPARE(f().marks()[2].begin, 6);
        const QImage image = Rendered();
        QVERIFY(WaveUnder(image, 0, 1));
        QVERIFY(WaveUnder(image, 1, 4));
        QVERIFY(!WaveUnder(image, 4, 6)); // "CD" is fine
        QVERIFY(WaveUnder(image, 6, 7));
        QVERIFY(!WaveUnder(image, 7, 8));
        // Position 2 is inside the mark from 1 to 4, so the reason shows over the whole mark and
        // not just at its start.
        QCOMPARE(ToolTipAt(2),
                 QStringLiteral("「O」が読む数字は一つだけです。二つ目の数字は長さになります。"));
        QVERIFY(ToolTipAt(6).contains(QStringLiteral("付点")));
    }

    void status_countsAndF8GoesToTheNext() {
        ShowParsed(QStringLiteral("Cx D. E"));
        QCOMPARE(status_->text(), QStringLiteral("注意 2件 (F8で次へ)"));
        f().setCaretOffset(0);
        // The marks are x at 1 and the dot at 4. From caret 0, F8 selects the first, then the
        // second, then wraps round.
        QTest::keyClick(window_.get(), Qt::Key_F8);
        QCOMPARE(f().textCursor().selectionStart(), 1);
        QCOMPARE(f().textCursor().selectionEnd(), 2);
        QVERIFY(status_->text().startsWith(QStringLiteral("注意 1/2: ")));
        QTest::keyClick(window_.get(), Qt::Key_F8);
        QCOMPARE(f().textCursor().selectionStart(), 4);
        QVERIFY(status_->text().startsWith(QStringLiteral("注意 2/2: ")));
        QTest::keyClick(window_.get(), Qt::Key_F8); // round to the first again
        QCOMPARE(f().textCursor().selectionStart(), 1);
        ShowParsed(QStringLiteral("CDE"));
        QCOMPARE(status_->text(), QString());
    }

    // Until the next parse, marks and colours move with the text; a touched mark goes.
    void edits_moveStylesAndMarks() {
        ShowParsed(QStringLiteral("Cx Dy"));
        QCOMPARE(f().marks().size(), std::size_t{2});
        // Two characters in front move the marks from 1 and 4 to 3 and 6. The new characters have
        // style 0, and C and x keep theirs at 2 and 3.
        f().insertAt(0, QStringLiteral("EE"));
        QCOMPARE(f().marks()[0].begin, 3);
        QCOMPARE(f().marks()[1].begin, 6);
        QCOMPARE(f().characterStyles().size(), std::size_t{7});
        QCOMPARE(f().characterStyles()[0], std::uint8_t{0});
        QCOMPARE(f().characterStyles()[2], S(TextKind::Note));
        QCOMPARE(f().characterStyles()[3], S(TextKind::Ignored));
        // The mark on y covers 6 to 7, so an insertion at 7 touches its end and removes it. The
        // mark on x stays, and the status counts again.
        f().insertAt(7, QStringLiteral("z")); // right after "y"
        QCOMPARE(f().marks().size(), std::size_t{1});
        QCOMPARE(status_->text(), QStringLiteral("注意 1件 (F8で次へ)"));
        QCOMPARE(f().characterStyles().size(), std::size_t{8});
    }

    void show_ignoresTheParseOfAnOlderText() {
        ShowParsed(QStringLiteral("Cx"));
        // The stale parse would mark other characters. Its number is one behind the number given
        // to Show(), so the mark on x at 1 must survive.
        auto stale = MusicStringParse::Parse(QStringLiteral("xxxx"), generation_);
        reading_->Show(*stale, generation_ + 1);
        QCOMPARE(f().marks().size(), std::size_t{1});
        QCOMPARE(f().marks()[0].begin, 1);
    }

    // At the field's size the zero's slash is dark ink through its middle; the letter O is
    // hollow. (In IPAGothic, the field's former font, it fades to grey pixels.)
    void font_tellsZeroFromO() {
        const QFont font = korrin::UiFonts::MusicString(14);
        const auto centreInked = [&](QChar c) {
            QImage image(24, 24, QImage::Format_RGB32);
            image.fill(QColor(204, 204, 204));
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The rectangle is relative to the baseline origin, so taking its centre away from 12
            // puts the middle of the ink at the middle of the image.
            const QRect box = QFontMetrics(font).tightBoundingRect(QString(c));
            painter.drawText(QPoint(12 - box.center().x(), 12 - box.center().y()), QString(c));
            painter.end();
            int ink = 0;
            for (int y = 11; y <= 13; ++y) {
                for (int x = 11; x <= 13; ++x) {
                    // Counts dark pixels in the 3 by 3 block at the centre, so the result is 0 to
                    // 9. The background of 204 is far above the limit of 100.
                    ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
                }
            }
            return ink;
        };
        QVERIFY(centreInked(QLatin1Char('0')) >= 2);
        QCOMPARE(centreInked(QLatin1Char('O')), 0);
        // Japanese still comes out as glyphs, two cells wide.
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("あ")) >
                QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * 3 / 2);
    }
};

// Makes the main function with its application object. The moc include after it is needed because
// the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(MusicStringReadingTest)
#include "MusicStringReadingTest.moc"
