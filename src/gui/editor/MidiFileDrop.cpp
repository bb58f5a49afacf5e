#include "editor/MidiFileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace korrin {

MidiFileDrop::MidiFileDrop(QWidget* window, std::function<void(const QString&)> onDrop)
    : QObject(window), onDrop_(std::move(onDrop)) {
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
        const QString suffix = QFileInfo(url.toLocalFile()).suffix();
        if (suffix.compare(QStringLiteral("mid"), Qt::CaseInsensitive) == 0 ||
            suffix.compare(QStringLiteral("midi"), Qt::CaseInsensitive) == 0) {
            return url.toLocalFile();
        }
    }
    return {};
}

bool MidiFileDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (MidiFileIn(drag->mimeData()).isEmpty()) {
            return false;
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = MidiFileIn(drop->mimeData());
        if (file.isEmpty()) {
            return false;
        }
        drop->acceptProposedAction();
        // The import shows a modal dialog; the drag source must hear that the drop is done
        // before that dialog's event loop starts.
        QMetaObject::invokeMethod(
            this, [this, file] { onDrop_(file); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace korrin
