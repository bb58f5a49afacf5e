#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace korrin {

// Lets a Standard MIDI File dropped anywhere on a window run a callback with its path. Fields
// that take text drops keep taking them; only MIDI files are intercepted, so a file dropped on
// the music-string field imports instead of pasting its path.
class MidiFileDrop : public QObject {
    Q_OBJECT
public:
    // Watches `window` and every control of it that accepts drops; owned by `window`.
    MidiFileDrop(QWidget* window, std::function<void(const QString& file)> onDrop);

    // The first local file with a MIDI extension (".mid", ".midi", any case), or "".
    static QString MidiFileIn(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> onDrop_;
};

} // namespace korrin
