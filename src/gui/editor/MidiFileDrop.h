#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace korrin {

// Lets a Standard MIDI File dropped anywhere on a window run a callback with its path, and any
// other local file a second one when given. Fields that take text drops keep taking text; a
// file dropped on the music-string field is taken as a file instead of pasting its path.
class MidiFileDrop : public QObject {
    Q_OBJECT
public:
    // Watches `window` and every control of it that accepts drops; owned by `window`.
    MidiFileDrop(QWidget* window, std::function<void(const QString& file)> onDrop,
                 std::function<void(const QString& file)> onOtherFile = nullptr);

    // The first local file with a MIDI extension (".mid", ".midi", any case), or "".
    static QString MidiFileIn(const QMimeData* data);
    // The first local file of any kind, or "".
    static QString LocalFileIn(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The file a drop of `data` hands over, and to which callback; "" when none.
    QString Taken(const QMimeData* data, bool& midi) const;

    std::function<void(const QString&)> onDrop_;
    std::function<void(const QString&)> onOtherFile_;
};

} // namespace korrin
