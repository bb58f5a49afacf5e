/*
 * Builds the table of control rows that the window is laid out from, plus the look of two drawn
 * shapes. Small helpers turn a name, a rectangle and a font into a row, and chained calls add the
 * caption, colours, alignment and help. Rows joins the fixed rows with the octave and length
 * buttons, whose places are computed, and Table keeps the result under one translation context.
 * Rectangles are x, y, width and height within the 700 x 335 content area.
 */
#include "editor/MusicWindowLayout.h"

#include <QtGlobal>
#include <array>

namespace korrin {
namespace {

// Must stay equal to the context written out in each QT_TRANSLATE_NOOP below. That macro only
// marks a string for extraction, so it needs a literal, and a lookup under a different context
// would not find the translation.
constexpr const char* kContext = "korrin::MusicWindow";
// Matches the size of the window's OctBB array; the buttons stand for octaves 0 to 6.
constexpr int kOctaveButtons = 7;

const QColor kWhiteText(255, 255, 255);
const QColor kBlackText(0, 0, 0);
// A check box's box: its caption is white on the dark key slip, its mark black on white.
const QColor kIndicatorBase(255, 255, 255);

// Being constexpr, it costs nothing at run time; sizes are in pixels, so text keeps its proportion
// to the fixed rectangles.
constexpr UiFonts::Choice System(int pixels, bool bold = false, bool underline = false) {
    return UiFonts::Choose(UiFonts::Face::System, pixels, bold, underline);
}

// The name is read as Latin-1, so it has to stay plain ASCII like the window's member names.
// Leaving out the font gives the row a default Choice.
ControlLayout Control(const char* name, QRect geometry, UiFonts::Choice font = {}) {
    return ControlLayout::At(QString::fromLatin1(name), geometry, font);
}

// Static text in one colour, centred vertically.
ControlLayout Label(const char* name, QRect geometry, UiFonts::Choice font, const char* caption,
                    const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft) {
    // The colour is set for both text roles, so it holds whichever one the widget paints with.
    // Callers pass only a horizontal alignment, because the vertical one is added here.
    return Control(name, geometry, font)
        .Captioned(caption)
        .Coloured(QPalette::WindowText, colour)
        .Coloured(QPalette::Text, colour)
        .Aligned(alignment | Qt::AlignVCenter);
}

// A single-line field: black on white.
ControlLayout Field(const char* name, QRect geometry, const char* text) {
    // The field's starting text travels as the row's caption, unmarked for translation because
    // callers pass numbers such as "130".
    return Control(name, geometry, System(12))
        .Captioned(text)
        .Coloured(QPalette::Base, QColor(255, 255, 255))
        .Coloured(QPalette::Text, kBlackText);
}

void AddOctaveButtons(std::vector<ControlLayout>& rows) {
    for (int i = 0; i < kOctaveButtons; ++i) {
        // Buttons are 20 wide on a step of 22, which leaves a gap of 2. For i = 3 this gives
        // OctBB_3 at x = 28 + 66 = 94 with the caption "3"; the last one ends at 180, just short
        // of Separator1 at 186.
        rows.push_back(ControlLayout::At(QStringLiteral("OctBB_%1").arg(i),
                                         QRect(28 + 22 * i, 182, 20, 20), System(9, true))
                           .Captioned(std::to_string(i)));
    }
}

// The digits 1 to 9; the lengths a digit names alone carry their name as help.
void AddLengthDigitButtons(std::vector<ControlLayout>& rows) {
    // Indexed by the digit itself, so entry 0 is a placeholder that the loop never reads.
    const std::array<const char*, 10> help = {"",
                                              QT_TRANSLATE_NOOP("korrin::MusicWindow", "全音符"),
                                              QT_TRANSLATE_NOOP("korrin::MusicWindow", "２分音符"),
                                              "",
                                              QT_TRANSLATE_NOOP("korrin::MusicWindow", "４分音符"),
                                              "",
                                              "",
                                              "",
                                              QT_TRANSLATE_NOOP("korrin::MusicWindow", "８分音符"),
                                              ""};
    for (int i = 1; i <= 9; ++i) {
        // The same step of 22, counted from digit 1: for i = 4, x = 210 + 66 = 276 and the help is
        // entry 4, the quarter note. The number in the name is the index into LenBB.
        rows.push_back(ControlLayout::At(QStringLiteral("LenBB_%1").arg(i),
                                         QRect(210 + 22 * (i - 1), 182, 20, 20), System(9))
                           .Captioned(std::to_string(i))
                           .WithToolTip(help[static_cast<std::size_t>(i)]));
    }
}

std::vector<ControlLayout> Rows() {
    // Row order is creation order, which in Qt also decides the stacking of overlapping siblings
    // and the default tab order, so moving a row can change both. Rows with a negative y lie
    // wholly above the content area: NoteSpeed starts at -57 and is 22 high, so it ends at -35 and
    // does not show.
    std::vector<ControlLayout> rows = {
        Control("Rectangle2", QRect(0, 211, 700, 12)),
        Label("StaticText1", QRect(-7, -52, 51, 16), System(12),
              QT_TRANSLATE_NOOP("korrin::MusicWindow", "速度:"), kBlackText, Qt::AlignRight),
        Field("NoteSpeed", QRect(47, -57, 45, 22), "1.0"),
        Control("PushButton1", QRect(613, 181, 70, 20), System(12))
            .Captioned(QT_TRANSLATE_NOOP("korrin::MusicWindow", "再生"))
            .WithToolTip(QT_TRANSLATE_NOOP("korrin::MusicWindow", "再生")),
        Label("StaticText2", QRect(18, 8, 89, 22), System(14, true, true),
              QT_TRANSLATE_NOOP("korrin::MusicWindow", "Music文字列:"), kWhiteText),
        Control("EditField2", QRect(15, 35, 515, 92),
                UiFonts::Choose(UiFonts::Face::MusicString, 14))
            .Coloured(QPalette::Base, QColor(204, 204, 204))
            .Coloured(QPalette::Text, kBlackText),
        Control("ListBox1", QRect(538, 27, 143, 140), UiFonts::Choose(UiFonts::Face::List, 12)),
        Label("StaticText4", QRect(543, 9, 102, 20), System(12, true, true),
              QT_TRANSLATE_NOOP("korrin::MusicWindow", "楽器:"), kWhiteText),
        // The keyboard takes its picture's height once it opens.
        Control("KeyCan", QRect(11, 224, 677, 80)),
        Label("StaticText3", QRect(15, 310, 173, 23), System(12), "Label:", QColor(230, 230, 230)),
        Control("Oval1", QRect(311, 312, 10, 10)),
    };
    // Added here, between Oval1 and LenBB_0, to keep these buttons at their place in the creation
    // order.
    AddOctaveButtons(rows);
    AddLengthDigitButtons(rows);
    // The length buttons outside 1 to 9 are placed by hand, and their index is not their caption:
    // LenBB_0 shows "." and LenBB_11 shows "0". LenBB_11 sits at x = 408, which is 210 + 22 * 9,
    // so it continues the digit row. Canvas1 and Canvas2 fill the side strips exactly: the
    // keyboard runs from 11 to 11 + 677 = 688, where Canvas2 begins.
    const std::vector<ControlLayout> rest = {
        Control("LenBB_0", QRect(448, 182, 20, 20), System(12)).Captioned("."),
        Control("Separator1", QRect(186, 163, 8, 41)),
        Label("StaticText5", QRect(20, 166, 125, 16), System(10, true, true),
              QT_TRANSLATE_NOOP("korrin::MusicWindow", "オクターブ:"), kWhiteText),
        Label("StaticText6", QRect(202, 166, 84, 16), System(10, true, true),
              QT_TRANSLATE_NOOP("korrin::MusicWindow", "音符:"), kWhiteText),
        Control("LenBB_10", QRect(480, 182, 30, 20), System(9, true))
            .Captioned(QT_TRANSLATE_NOOP("korrin::MusicWindow", "休符"))
            .WithToolTip(QT_TRANSLATE_NOOP("korrin::MusicWindow", "Pまたは,")),
        // White: it sits on the dark key slip.
        Control("CheckBox1", QRect(590, 310, 97, 20), System(12))
            .Captioned(QT_TRANSLATE_NOOP("korrin::MusicWindow", "音のみ"))
            .WithToolTip(
                QT_TRANSLATE_NOOP("korrin::MusicWindow",
                                  "鍵盤をクリックしても、Music Stringのフィールドに適応しない..."))
            .Coloured(QPalette::WindowText, kWhiteText)
            .Coloured(QPalette::Base, kIndicatorBase)
            .Coloured(QPalette::Text, kBlackText),
        Control("ApplyPB", QRect(532, 181, 69, 20), System(12))
            .Captioned(QT_TRANSLATE_NOOP("korrin::MusicWindow", "適応"))
            .WithToolTip(QT_TRANSLATE_NOOP("korrin::MusicWindow", "ソースコードに追加する...")),
        Control("TempoSD", QRect(257, 138, 120, 20)),
        Label("StaticText7", QRect(192, 139, 57, 20), System(12, true),
              QT_TRANSLATE_NOOP("korrin::MusicWindow", "TEMPO: "), kWhiteText, Qt::AlignRight),
        Control("UpDownArrows1", QRect(438, 135, 13, 23)),
        Field("TempoEF", QRect(384, 136, 50, 22), "130"),
        Control("LenBB_11", QRect(408, 182, 20, 20), System(9))
            .Captioned("0")
            .WithToolTip(QT_TRANSLATE_NOOP("korrin::MusicWindow", "16分音符")),
        Label("BpmST", QRect(459, 139, 88, 20), System(12),
              QT_TRANSLATE_NOOP("korrin::MusicWindow", "(BPM=144)"), kWhiteText),
        Control("SMFPB", QRect(117, 6, 122, 20), System(11))
            .Captioned(QT_TRANSLATE_NOOP("korrin::MusicWindow", "インポートSMF")),
        Control("NoteLenPM", QRect(133, -56, 175, 20), System(12)),
        Control("Canvas1", QRect(0, 0, 11, 335)),
        Control("Canvas2", QRect(688, 0, 12, 335)),
        Control("KeysCB", QRect(475, 310, 112, 20), System(12))
            .Captioned(QT_TRANSLATE_NOOP("korrin::MusicWindow", "PCキーで弾く"))
            .WithToolTip(QT_TRANSLATE_NOOP(
                "korrin::MusicWindow",
                "A W S E D F T G Y H U J K: ドからドまで、Z/X: オクターブを下げる/上げる"))
            .Coloured(QPalette::WindowText, kWhiteText)
            .Coloured(QPalette::Base, kIndicatorBase)
            .Coloured(QPalette::Text, kBlackText),
        Label("KeysOctaveST", QRect(200, 310, 100, 20), System(12), "", kWhiteText),
        // On the key slip under the keyboard, between the red dot and the computer keys' box.
        Label("ReadingST", QRect(326, 310, 144, 20), System(11), "", QColor(230, 230, 230)),
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

} // namespace

const ControlTable& MusicWindowLayout::Table() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Later calls do not run Rows again.
    static const ControlTable table(kContext, Rows());
    return table;
}

MusicWindowLayout::Shape MusicWindowLayout::Band() {
    // Fill and border share one grey and the border width is 0, so the band shows no outline.
    return {QColor(224, 224, 224), QColor(224, 224, 224), 0};
}

MusicWindowLayout::Shape MusicWindowLayout::KeyMarker() {
    // Unlike the band, the dot has a one-pixel black outline around its red fill.
    return {QColor(255, 0, 0), kBlackText, 1};
}

} // namespace korrin
