// The piano keyboard on its real picture: sizing, hit testing by column and colour, the sound
// it sends and the note it reports.
#include "editor/PianoKeyboard.h"

#include "RecordingOutput.h"
#include "common/Pictures.h"
#include "music/NotePlayer.h"

#include <QSignalSpy>
#include <QTest>
#include <vector>

using korrin::NotePlayer;
using korrin::PianoKeyboard;
using korrin::Pictures;
using korrin::test::RecordingOutput;

namespace {

constexpr int kKeyWidth = 13;

bool IsBlackPitchClass(int midi) {
    const int pc = midi % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// The MIDI notes of an 88-key piano, white keys only, from A0 (21) to C8 (108).
std::vector<int> WhiteKeyNotes() {
    std::vector<int> notes;
    for (int midi = 21; midi <= 108; ++midi) {
        if (!IsBlackPitchClass(midi)) {
            notes.push_back(midi);
        }
    }
    return notes;
}

// The key number the keyboard uses for the k-th white key (0-based): the two leading keys
// share 21, the last key is 105, the others sit three semitones below their MIDI note.
int ExpectedWhiteKeyNumber(int k) {
    if (k <= 1) {
        return 21;
    }
    if (k == 51) {
        return 105;
    }
    return WhiteKeyNotes().at(static_cast<std::size_t>(k)) - 3;
}

} // namespace

class PianoKeyboardTest : public QObject {
    Q_OBJECT

private:
    RecordingOutput output_;
    NotePlayer player_{&output_};
    PianoKeyboard* keyboard_ = nullptr;
    QWidget host_;

private slots:
    void init() {
        keyboard_ = new PianoKeyboard(&host_);
        keyboard_->setGeometry(11, 224, 677, 80);
        keyboard_->setPicture(Pictures::PianoKeyPic());
        keyboard_->Open();
        keyboard_->target = &player_;
        output_.clear();
    }
    void cleanup() {
        delete keyboard_;
        keyboard_ = nullptr;
    }

    void picture_hasTheKeyboardSize() { QCOMPARE(Pictures::PianoKeyPic().size(), QSize(677, 113)); }

    void open_sizesTheKeyboardToWholeKeys() {
        QCOMPARE(keyboard_->size(), QSize(677, 113));
        QCOMPARE(keyboard_->keyWidth, 13);
        QCOMPARE(keyboard_->blackKeyWidth, 9);
        QCOMPARE(keyboard_->blackKeyHeight, 72);
    }

    void open_raisesOpened() {
        PianoKeyboard other;
        other.resize(300, 50);
        QSignalSpy opened(&other, &PianoKeyboard::Opened);
        other.Open();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(other.size(), QSize(261, 44));
        QCOMPARE(other.keyWidth, 5);
    }

    // Every column of every white key, low on the key where the colour is never consulted.
    void whiteKeys_byColumn_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("left edge") << 0 << 21;
        for (int k = 0; k < 52; ++k) {
            for (int column = 1; column <= kKeyWidth; ++column) {
                const int x = k * kKeyWidth + column;
                if (x > 676) {
                    continue;
                }
                QTest::addRow("key %d col %d", k, column) << x << ExpectedWhiteKeyNumber(k);
            }
        }
    }
    void whiteKeys_byColumn() {
        QFETCH(int, x);
        QFETCH(int, expected);
        QCOMPARE(keyboard_->KeyNumberAt(x, 100), expected);
        QCOMPARE(keyboard_->KeyNumberAt(x, 73), expected);
    }

    // Every black key across its width and the height of the band, read from the picture.
    void blackKeys_inTheBand_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("expected");
        const std::vector<int> whites = WhiteKeyNotes();
        for (int k = 0; k + 1 < 52; ++k) {
            const int sharp = whites[static_cast<std::size_t>(k)] + 1;
            if (!IsBlackPitchClass(sharp)) {
                continue;
            }
            const int border = (k + 1) * kKeyWidth;
            // A#0 lies in the leading zone, which never looks at colours.
            const int expected = k == 0 ? 21 : sharp - 3;
            for (int dx : {-4, -1, 0, 1, 4}) {
                for (int y : {0, 36, 72}) {
                    QTest::addRow("sharp %d dx %d y %d", sharp, dx, y)
                        << border + dx << y << expected;
                }
            }
        }
    }
    void blackKeys_inTheBand() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, expected);
        QCOMPARE(keyboard_->KeyNumberAt(x, y), expected);
    }

    // Between the black keys the band is light: the white key's own number.
    void whiteKeys_inTheBandBetweenBlackKeys_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expected");
        for (int k = 2; k < 51; ++k) {
            QTest::addRow("key %d centre", k) << k * kKeyWidth + 7 << ExpectedWhiteKeyNumber(k);
        }
        // E|F and B|C borders have no black key: the column belongs to the left key.
        QTest::newRow("E3|F3 border") << 19 * kKeyWidth << 52 - 3;
        QTest::newRow("B3|C4 border") << 23 * kKeyWidth << 59 - 3;
        QTest::newRow("B7|C8 border") << 51 * kKeyWidth << 107 - 3;
        QTest::newRow("trailing zone") << 670 << 105;
    }
    void whiteKeys_inTheBandBetweenBlackKeys() {
        QFETCH(int, x);
        QFETCH(int, expected);
        QCOMPARE(keyboard_->KeyNumberAt(x, 40), expected);
    }

    // A border with a black key over it: dark, so the left key's number plus 1.
    void borderColumn_underABlackKey_givesTheSharp() {
        const int cBorder = 23 * kKeyWidth + kKeyWidth; // C4|D4
        QCOMPARE(keyboard_->KeyNumberAt(cBorder, 40), 57 + 1);
        QCOMPARE(keyboard_->KeyNumberAt(cBorder, 100), 57);
    }

    // The key under the red dot is middle C: it must sound 60, not the key number 57.
    void pressUnderTheRedDot_soundsMiddleC() {
        QSignalSpy whatsNote(keyboard_, &PianoKeyboard::WhatsNote);
        const QPoint redDot(311 + 5 - 11, 312 + 5 - 224);
        QTest::mousePress(keyboard_, Qt::LeftButton, {}, redDot);
        QCOMPARE(keyboard_->note, 57);
        QCOMPARE(output_.events(),
                 (std::vector<RecordingOutput::Event>{{RecordingOutput::Kind::NoteOn, 60, 100}}));
        QCOMPARE(whatsNote.count(), 0);
        QTest::mouseRelease(keyboard_, Qt::LeftButton, {}, QPoint(600, 10), 30);
        QCOMPARE(output_.events().back(),
                 (RecordingOutput::Event{RecordingOutput::Kind::NoteOff, 60, 0}));
        QCOMPARE(whatsNote.count(), 1);
        QCOMPARE(whatsNote.at(0).at(0).toInt(), 60);
        QVERIFY(whatsNote.at(0).at(1).toDouble() >= 0.0);
    }

    void press_soundsEveryKeyAtItsOwnNote_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("sounding");
        QTest::newRow("leading zone") << QPoint(5, 100) << 24;
        QTest::newRow("leading black") << QPoint(13, 30) << 24;
        QTest::newRow("C#4") << QPoint(24 * kKeyWidth, 30) << 61;
        QTest::newRow("A4") << QPoint(28 * kKeyWidth + 7, 100) << 69;
        QTest::newRow("last key") << QPoint(676, 100) << 108;
    }
    void press_soundsEveryKeyAtItsOwnNote() {
        QFETCH(QPoint, at);
        QFETCH(int, sounding);
        QSignalSpy whatsNote(keyboard_, &PianoKeyboard::WhatsNote);
        QTest::mouseClick(keyboard_, Qt::LeftButton, {}, at);
        const auto events = output_.events();
        QCOMPARE(events.size(), 2u);
        QCOMPARE(events[0], (RecordingOutput::Event{RecordingOutput::Kind::NoteOn, sounding, 100}));
        QCOMPARE(events[1], (RecordingOutput::Event{RecordingOutput::Kind::NoteOff, sounding, 0}));
        QCOMPARE(whatsNote.at(0).at(0).toInt(), sounding);
    }

    // Dragging changes nothing: the key chosen at the press sounds until the release.
    void drag_keepsTheKeyOfThePress() {
        QTest::mousePress(keyboard_, Qt::LeftButton, {}, QPoint(28 * kKeyWidth + 7, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(40 * kKeyWidth, 100), QPointF(), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(keyboard_, &move);
        QTest::mouseRelease(keyboard_, Qt::LeftButton, {}, QPoint(40 * kKeyWidth, 100));
        const auto events = output_.events();
        QCOMPARE(events.size(), 2u);
        QCOMPARE(events[1].value, 69);
    }

    void withoutTarget_pressIsSilentButReported() {
        keyboard_->target = nullptr;
        QSignalSpy whatsNote(keyboard_, &PianoKeyboard::WhatsNote);
        QTest::mouseClick(keyboard_, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(output_.events().empty());
        QCOMPARE(whatsNote.count(), 1);
    }
};

QTEST_MAIN(PianoKeyboardTest)
#include "PianoKeyboardTest.moc"
