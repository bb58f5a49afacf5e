#include "importdialog/ZanMidiWindowLayout.h"

#include <QtGlobal>

namespace korrin {
namespace {

constexpr const char* kContext = "korrin::ZanMidiWindow";

constexpr UiFonts::Choice System(int pixels, bool bold = false) {
    return UiFonts::Choose(UiFonts::Face::System, pixels, bold);
}

ControlLayout Control(const char* name, QRect geometry, UiFonts::Choice font = {}) {
    return ControlLayout::At(QString::fromLatin1(name), geometry, font);
}

// Static text in the dialog's black, centred vertically.
ControlLayout Label(const char* name, QRect geometry, UiFonts::Choice font, const char* caption,
                    Qt::Alignment alignment = Qt::AlignLeft) {
    return Control(name, geometry, font).Captioned(caption).Aligned(alignment | Qt::AlignVCenter);
}

// None is tied to the window's edges, so widening the window reveals "Read", BpmEF and the
// list to the right and moves nothing.
std::vector<ControlLayout> Rows() {
    return {
        Control("PushButton1", QRect(410, 14, 80, 20), System(12))
            .Captioned(QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "Read")),
        Control("Lb", QRect(410, 149, 460, 174), System(10)),
        Control("ConvPB", QRect(290, 400, 80, 20), System(12))
            .Captioned(QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "OK")),
        Control("KestoMusicEF", QRect(10, 94, 370, 218), System(12)),
        Control("TrackPM", QRect(103, 61, 188, 20), System(12)),
        Control("BpmEF", QRect(410, 99, 80, 22), System(12)).Captioned("120"),
        Label("StaticText1", QRect(10, 65, 89, 20), System(12),
              QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "トラック番号："), Qt::AlignRight),
        Control("CancelPB", QRect(189, 400, 90, 20), System(12))
            .Captioned(QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "キャンセル")),
        Control("StaticText2", QRect(10, 14, 330, 39), System(14, true))
            .Captioned(QT_TRANSLATE_NOOP("korrin::ZanMidiWindow",
                                         "トラック番号および音符の対応を選択して下さい..."))
            .Aligned(Qt::AlignLeft | Qt::AlignTop),
        Label("StaticText3", QRect(10, 345, 119, 20), System(12),
              QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "音符の対応："), Qt::AlignRight),
        Control("NoteLenPM", QRect(141, 342, 229, 20), System(12)),
        Label("BpmST", QRect(141, 374, 163, 20), System(12),
              QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "(BPM=144)")),
        Label("IncludeZeroST", QRect(15, 319, 355, 20), System(11, true),
              QT_TRANSLATE_NOOP("korrin::ZanMidiWindow",
                                "※音の長さ０の音符がいくつか含まれています..."))
            .Coloured(QPalette::WindowText, QColor(0xFF, 0x00, 0x00)),
        Control("ChannelPM", QRect(303, 61, 77, 20), System(12)),
        // Beyond the design, in the free space left of Cancel and below the buttons, so no
        // control of the design moves.
        Control("FaithfulCB", QRect(10, 400, 176, 20), System(11))
            .Captioned(
                QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "正確に変換（休符・音程・和音）")),
        Label("FaithfulReportST", QRect(10, 421, 370, 17), System(10), ""),
        // Over the middle of the result field, which is empty or outdated while they show.
        Label("BusyST", QRect(60, 175, 270, 20), System(12, true), "", Qt::AlignHCenter),
        Control("BusyBar", QRect(60, 197, 270, 14)),
        // Beyond the design, in the strip between the menus and the result field: which
        // channels of the chosen track hold notes.
        Label("NotesST", QRect(103, 81, 277, 13), System(10), ""),
        // Beyond the design: the two plays in the free corners beside the BPM label, the
        // compare roll under the track list, seen as the list is once the window is widened.
        Control("OriginalPB", QRect(10, 368, 126, 24), System(11))
            .Captioned(QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "元の曲を再生")),
        Control("ConvertedPB", QRect(306, 368, 74, 24), System(11))
            .Captioned(QT_TRANSLATE_NOOP("korrin::ZanMidiWindow", "変換後を再生")),
        Control("CompareRoll", QRect(410, 331, 460, 107)),
    };
}

} // namespace

const ControlTable& ZanMidiWindowLayout::Table() {
    static const ControlTable table(kContext, Rows());
    return table;
}

} // namespace korrin
