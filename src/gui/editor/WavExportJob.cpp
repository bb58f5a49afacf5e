/*
 * Renders a WAV on a worker thread while a timer on the job's own thread watches atomics for
 * progress and completion. Start launches Render, which writes through the temporary file's
 * descriptor and stores an outcome. Poll moves the dialog until done_ is set, then hands over to
 * Finish, which joins the thread, commits or discards the file, emits Finished and schedules
 * deletion. Cancelling just sets a flag, which the render reads at its next progress report.
 */
#include "editor/WavExportJob.h"

#include "editor/ExportMessages.h"
#include "io/AtomicFile.h"
#include "sound/OfflineRenderer.h"
#include "sound/SoundError.h"

#include <QProgressDialog>
#include <QWidget>

namespace korrin {
namespace {

constexpr int kPollMs = 50;
constexpr int kProgressSteps = 1000;
// Quick exports finish without a dialog flashing up.
constexpr int kDialogDelayMs = 400;

} // namespace

WavExportJob::WavExportJob(QWidget* parent, NoteArrays notes, float speed, int instrument,
                           const QString& target, std::string soundFont)
    : QObject(parent), parent_(parent), notes_(std::move(notes)), speed_(speed),
      instrument_(instrument), target_(target), soundFont_(std::move(soundFont)),
      dialog_(new QProgressDialog(tr("WAVファイルを書き出しています..."), tr("キャンセル"), 0,
                                  kProgressSteps, parent)) {
    dialog_->setObjectName(QStringLiteral("WavExportProgress"));
    dialog_->setWindowTitle(tr("WAVファイルに書き出す"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(kDialogDelayMs);
    // Otherwise a value of 1000 would reset and close the dialog while the render may still be
    // finishing; Finish hides it.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    connect(dialog_, &QProgressDialog::canceled, this, &WavExportJob::Cancel);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &WavExportJob::Poll);
    try {
        file_ = std::make_unique<AtomicFile>(target.toStdString());
    } catch (const FileWriteError& e) {
        error_ = e.what(); // reported by Finish, as a failed render is
    }
}

WavExportJob::~WavExportJob() {
    // The worker uses notes_, file_ and other members, so it has to be stopped and joined before
    // they go.
    cancel_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    file_.reset(); // removes the partial file
    delete dialog_.data();
}

void WavExportJob::Start() {
    dialog_->setValue(0);
    if (file_) {
        thread_ = std::thread([this] { Render(); });
    } else {
        // No thread runs here. The first poll finds the job done with outcome_ still Failed, so
        // Finished comes from the event loop and not from inside Start.
        done_.store(true);
    }
    poll_.start();
}

void WavExportJob::Cancel() {
    cancel_.store(true);
}

void WavExportJob::Render() {
    Outcome outcome = Outcome::Failed;
    std::string error;
    try {
        OfflineRenderer renderer(soundFont_, kSampleRate);
        renderer.SetInstrument(instrument_);
        const bool complete = renderer.RenderToWav(
            notes_, speed_, kTailMs, file_->descriptor(), target_.toStdString(), {},
            [this](double renderedMs, double totalMs) {
                // 2500 of 10000 ms gives 0.25, stored as 250. A total of zero counts as complete,
                // which avoids the division.
                const double share = totalMs > 0.0 ? renderedMs / totalMs : 1.0;
                permille_.store(static_cast<int>(std::min(share, 1.0) * kProgressSteps));
                return !cancel_.load();
            });
        outcome = complete ? Outcome::Written : Outcome::Cancelled;
    } catch (const SoundError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
    error_ = std::move(error);
    // Set last, so that a poll seeing it finds the outcome and the error in place.
    done_.store(true);
}

void WavExportJob::Poll() {
    if (!done_.load()) {
        if (dialog_) {
            dialog_->setValue(permille_.load());
        }
        return;
    }
    poll_.stop();
    Finish();
}

void WavExportJob::Finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
    if (dialog_) {
        dialog_->hide();
    }
    Outcome outcome;
    QString message;
    {
        std::lock_guard lock(mutex_);
        // A cancel that arrives after the last progress report still turns Written into Cancelled,
        // so the target is not replaced. A failure stays a failure and keeps its message.
        outcome = cancel_.load() && outcome_ != Outcome::Failed ? Outcome::Cancelled : outcome_;
        message =
            outcome == Outcome::Failed ? ExportMessages::RenderFailed(target_, error_) : QString();
    }
    if (outcome == Outcome::Written) {
        try {
            file_->Commit();
        } catch (const FileWriteError& e) {
            outcome = Outcome::Failed;
            message = ExportMessages::WriteFailed(target_, e.what());
        }
    }
    file_.reset(); // removes what was not committed
    emit Finished(outcome, message);
    // Deferred because Poll, which called this, is still running on the object.
    deleteLater();
}

} // namespace korrin
