/*
 * An event filter on a window and its drop-accepting controls that picks local files out of drags.
 * Drag events are accepted when a usable file is found, and a drop then queues the matching
 * callback with the path. Anything else goes on to the watched widget, so text drops still work.
 */
#include "editor/MidiFileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace korrin {

// Controls are looked up once, here. One created later, or one that starts to accept drops later,
// is not watched, so build this after the window's controls.
MidiFileDrop::MidiFileDrop(QWidget* window, std::function<void(const QString&)> onDrop,
                           std::function<void(const QString&)> onOtherFile)
    : QObject(window), onDrop_(std::move(onDrop)), onOtherFile_(std::move(onOtherFile)) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // Controls that accept drops themselves never pass a drag on to the window.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->acceptDrops()) {
            control->installEventFilter(this);
        }
    }
}

QString MidiFileDrop::MidiFileIn(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        // `suffix` is the part after the last dot: `a.b.MIDI` gives `MIDI`, which matches whatever
        // its case.
        const QString suffix = QFileInfo(url.toLocalFile()).suffix();
        if (suffix.compare(QStringLiteral("mid"), Qt::CaseInsensitive) == 0 ||
            suffix.compare(QStringLiteral("midi"), Qt::CaseInsensitive) == 0) {
            return url.toLocalFile();
        }
    }
    return {};
}

QString MidiFileDrop::LocalFileIn(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

// A MIDI file wins over other files listed before it: for `a.txt, b.mid` the result is `b.mid`
// with `midi` true. Without a second callback `a.txt` alone gives an empty string.
QString MidiFileDrop::Taken(const QMimeData* data, bool& midi) const {
    QString file = MidiFileIn(data);
    midi = !file.isEmpty();
    if (!midi && onOtherFile_) {
        file = LocalFileIn(data);
    }
    return file;
}

bool MidiFileDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        bool midi = false;
        if (Taken(drag->mimeData(), midi).isEmpty()) {
            // False lets the control handle the event itself; true would keep it from ever seeing
            // the drag.
            return false;
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        bool midi = false;
        // The path is taken out now, as the queued call runs when the event and its data may be
        // gone.
        const QString file = Taken(drop->mimeData(), midi);
        if (file.isEmpty()) {
            return false;
        }
        drop->acceptProposedAction();
        // The import shows a modal dialog; the drag source must hear that the drop is done
        // before that dialog's event loop starts.
        QMetaObject::invokeMethod(
            this, [this, file, midi] { (midi ? onDrop_ : onOtherFile_)(file); },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace korrin
