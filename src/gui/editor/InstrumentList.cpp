/*
 * Shows the 128 General MIDI instruments as a list with one selectable row each, and reports the
 * chosen one by number. The position of a name in the table is its row, and the row plus one is
 * the number sent out, so the order of the table is part of its meaning. The constructor sets up
 * the view and the signal path but leaves the list empty; Open fills it. After that, a change of
 * selection runs through SelectionChanged, which asks SelectedIndex for the row and emits
 * InstrumentChanged.
 */
#include "editor/InstrumentList.h"

#include <QCoreApplication>

namespace korrin {

// These texts are the program's own; they are not read from the SoundFont. The English
// translation gives the standard General MIDI names.
const std::array<const char*, InstrumentList::kRows> InstrumentList::kNames = {
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Acoustic Grand Piano"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Bright Acoustic Piano"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Electric Grand Piano"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Honkytonk Piano"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Rhodes Piano"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Chorused Piano"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Harpsichord"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Clavinet"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Celesta"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Glockenspiel"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Music Box"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Vibraphone"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Marimba"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Xylophone"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Tubular Bells"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Dulcimer"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Hammond Organ"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Percussive Organ"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Rock Organ"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Church Organ"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Reed Organ"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Accordion"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Harmonica"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Tango Accordion"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Acoustic Nylon Guitar"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Acoustic Steel Guitar"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Electric Jazz Guitar"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Electric Clean Guitar"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Electric Guitar Muted"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Overdriven Guitar"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Distortion Guitar"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Guitar Harmonics"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Acoustic Fretless Bass"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Electric Bass Fingered"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Electric Bass Picked"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Fretless Bass"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Slap Bass 1"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Slap Bass 2"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Synth Bass 1"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Synth Bass 2"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Violin"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Viola"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Cello"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Contrabass"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Tremolo Strings"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Pizzicato Strings"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Orchestra Harp"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Timpani"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Acoustic String Ensemble"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Acoustic String Ensemble 2"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Synth Strings 1"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Synth Strings 2"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Aah Choir"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Ooh Choir"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "SynthVox"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Orchestra Hit"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Trumpet"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Trombone"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Tuba"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Muted Trumpet"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "French Horn"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Brass Section"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Synth Brass 1"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Synth Brass 2"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Soprano Sax"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Alto Sax"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Tenor Sax"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Baritone Sax"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Oboe"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "English Horn"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Bassoon"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Clarinet"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Piccolo"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Flute"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Recorder"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Pan Flute"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Bottle Blow"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Shakuhachi"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Whistle"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Ocarina"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Square Wave"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Saw Wave"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Calliope"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Chiffer"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Charang"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Solo Vox"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "5th Saw Wave"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Bass & Lead"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Fantasy"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Warm"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Polysynth"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Choir"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Bowed"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Metal"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Halo"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Sweep"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Ice Rain"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Sound Tracks"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Crystal"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Atmosphere"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Brightness"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Goblins"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Echoes"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Space"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Sitar"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Banjo"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Shamisen"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Koto"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Kalimba"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Bag Pipe"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Fiddle"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Shannai"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Tinkle Bell"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Agogo"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Steel Drums"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Woodblock"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Taiko Drum"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Melodic Tom"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Synth Drum"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Reverse Cymbal"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Guitar Fret Noise"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Breath Noise"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Seashore"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Bird Tweet"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Telephone Ring"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Helicopter"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Applause"),
    QT_TRANSLATE_NOOP("korrin::InstrumentList", "Gunshot"),
};

// Leaves the list without rows until Open is called. The connection is made here already, so a
// selection made at any time after construction is reported, whether it comes from the user or
// from code.
InstrumentList::InstrumentList(QWidget* parent) : QListWidget(parent) {
    // At most one row is selected, which is why SelectedIndex can take the first of the selected
    // items. The selection can still be empty: nothing is selected at first, and a Ctrl+click
    // takes the selection off a row.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Names wider than the list cannot be scrolled into view, so the tips set in Open are the way
    // to read them in full.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one item and use its size for the rest. This holds while the rows are
    // single lines in the same font; a row given an icon or a larger font of its own would break
    // that assumption.
    setUniformItemSizes(true);
    // itemSelectionChanged carries no row, so the slot has to look the selection up itself.
    connect(this, &QListWidget::itemSelectionChanged, this, &InstrumentList::SelectionChanged);
}

// Fills the list from the name table, in table order. The rows are appended, so this is meant for
// an empty list: a second call would add the names again, and the rows from 128 on would be
// reported as numbers above 128. It selects nothing; choosing a first instrument is left to the
// caller.
void InstrumentList::Open() {
    QStringList rows;
    rows.reserve(kRows);
    for (const char* name : kNames) {
        // The table holds only the source texts, marked for translation; the lookup happens here.
        // The translator therefore has to be installed before Open runs, and rows already added
        // keep their language if it changes later. The English literal is the lookup key, so
        // editing one in the table detaches it from its translations, and a name without a
        // translation appears as the literal itself.
        rows << tr(name);
    }
    // Adds the rows in one call, and the list owns the items it creates from them. The tips can
    // only be set afterwards, because they belong to the items and not to the strings.
    addItems(rows);
    // The list is narrower than the longest names: the whole name shows as the item's tip.
    for (int i = 0; i < count(); ++i) {
        // Takes the text from the item, so the tip is the translated name and matches what the row
        // shows.
        item(i)->setToolTip(item(i)->text());
    }
}

// Gives the row counted from 0, or -1 when nothing is selected. It reads the selection rather than
// currentRow(), because in Qt the current item and the selected item are separate: a row that was
// just deselected can still be the current one.
int InstrumentList::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

// Runs for a cleared selection as well as for a new one, so receivers of InstrumentChanged have to
// expect both.
void InstrumentList::SelectionChanged() {
    // Shifts the row to a number counted from 1: "Acoustic Grand Piano" in row 0 is sent as 1,
    // "Gunshot" in row 127 as 128, and no selection, -1, as 0. FieldHistory, in contrast, records
    // the currentRow() of its list, which counts from 0, so the two numbers must not be mixed.
    emit InstrumentChanged(SelectedIndex() + 1);
}

} // namespace korrin
