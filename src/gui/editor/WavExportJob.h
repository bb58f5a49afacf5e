#pragma once

#include "music/PlaybackCursor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QProgressDialog;
class QWidget;

namespace korrin {

class AtomicFile;

// One WAV export: renders the notes offline on a thread of its own (through the same
// renderer and atomic writer as `korrinmusic-cli render`) into a temporary file beside the
// target, shows a progress dialog that can cancel, and on the GUI thread either renames the
// finished file over the target or removes the partial one. A target the writer refuses
// ends the job as Failed at once. Deletes itself when done.
class WavExportJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Written, Cancelled, Failed };
    Q_ENUM(Outcome)
    static constexpr double kTailMs = 1000.0; // as korrinmusic-cli render
    static constexpr double kSampleRate = 44100.0;

    // `soundFont` is the file to render with; empty searches for one as the CLI does.
    WavExportJob(QWidget* parent, NoteArrays notes, float speed, int instrument,
                 const QString& target, std::string soundFont = {});
    // Cancels and waits for the render thread.
    ~WavExportJob() override;

    void Start();
    void Cancel();

signals:
    // On the GUI thread; `message` says what went wrong (empty when written or cancelled).
    void Finished(korrin::WavExportJob::Outcome outcome, const QString& message);

private:
    void Render();
    void Poll();
    void Finish();

    QPointer<QWidget> parent_;
    const NoteArrays notes_;
    const float speed_;
    const int instrument_;
    const QString target_;
    const std::string soundFont_;
    std::unique_ptr<AtomicFile> file_; // null when the target was refused
    QPointer<QProgressDialog> dialog_; // a child of the window, which may delete it first
    QTimer poll_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> permille_{0};
    std::mutex mutex_; // guards outcome_ and error_ until done_ (error_ may be set before Start)
    Outcome outcome_ = Outcome::Failed;
    std::string error_;
};

} // namespace korrin
