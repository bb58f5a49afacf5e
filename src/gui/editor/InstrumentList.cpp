#include "editor/InstrumentList.h"

namespace korrin {

// These texts are the program's own; they are not read from the SoundFont.
const std::array<const char*, InstrumentList::kRows> InstrumentList::kNames = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honkytonk Piano",
    "Rhodes Piano",
    "Chorused Piano",
    "Harpsichord",
    "Clavinet",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Hammond Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Nylon Guitar",
    "Acoustic Steel Guitar",
    "Electric Jazz Guitar",
    "Electric Clean Guitar",
    "Electric Guitar Muted",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Fretless Bass",
    "Electric Bass Fingered",
    "Electric Bass Picked",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestra Harp",
    "Timpani",
    "Acoustic String Ensemble",
    "Acoustic String Ensemble 2",
    "Synth Strings 1",
    "Synth Strings 2",
    "Aah Choir",
    "Ooh Choir",
    "SynthVox",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Bottle Blow",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Square Wave",
    "Saw Wave",
    "Calliope",
    "Chiffer",
    "Charang",
    "Solo Vox",
    "5th Saw Wave",
    "Bass & Lead",
    "Fantasy",
    "Warm",
    "Polysynth",
    "Choir",
    "Bowed",
    "Metal",
    "Halo",
    "Sweep",
    "Ice Rain",
    "Sound Tracks",
    "Crystal",
    "Atmosphere",
    "Brightness",
    "Goblins",
    "Echoes",
    "Space",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bag Pipe",
    "Fiddle",
    "Shannai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

InstrumentList::InstrumentList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &InstrumentList::SelectionChanged);
}

void InstrumentList::Open() {
    QStringList rows;
    rows.reserve(kRows);
    for (const char* name : kNames) {
        rows << tr(name);
    }
    addItems(rows);
    // The list is narrower than the longest names: the whole name shows as the item's tip.
    for (int i = 0; i < count(); ++i) {
        item(i)->setToolTip(item(i)->text());
    }
}

int InstrumentList::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void InstrumentList::SelectionChanged() {
    emit InstrumentChanged(SelectedIndex() + 1);
}

} // namespace korrin
