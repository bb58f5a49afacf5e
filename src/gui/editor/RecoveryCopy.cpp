/*
 * Changed starts the timer, whose timeout runs SaveIfModified; that either writes a snapshot
 * through the store or, with nothing unsaved, removes the copy. The melody and its modified state
 * come from the two callbacks given at construction, so nothing is cached here between saves.
 * OfferOrphans works on the copies of earlier runs and makes the store only when one is to be
 * restored.
 */
#include "editor/RecoveryCopy.h"

#include "common/MessageBoxes.h"
#include "editor/MelodyFileMessages.h"
#include "io/AtomicFile.h"

#include <QDateTime>
#include <QWidget>
#include <chrono>

namespace korrin {
namespace {

QString Title() {
    return QCoreApplication::translate("RecoveryCopy", "KorrinMusic - 復元");
}

// Goes through the system clock because the file clock's epoch is not fixed by the standard.
// Fractions of a second are dropped, and the result is in local time.
QString SavedAt(std::filesystem::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

RecoveryCopy::RecoveryCopy(QWidget& window, std::function<bool()> modified,
                           std::function<Snapshot()> snapshot)
    : window_(window), modified_(std::move(modified)), snapshot_(std::move(snapshot)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &RecoveryCopy::SaveIfModified);
}

RecoveryCopy::~RecoveryCopy() = default;

RecoveryStore* RecoveryCopy::Store() {
    // A failure is remembered in unavailable_, so later calls return null without trying or
    // warning again.
    if (!store_ && !unavailable_) {
        const std::filesystem::path folder = RecoveryStore::DefaultDirectory();
        try {
            store_ = std::make_unique<RecoveryStore>(folder);
        } catch (const FileWriteError& error) {
            unavailable_ = true;
            MessageBoxes::Current().Warn(
                &window_, Title(),
                MelodyFileMessages::RecoveryUnavailable(QString::fromStdString(folder.string()),
                                                        error.what()));
        }
    }
    return store_.get();
}

void RecoveryCopy::Changed() {
    // A running timer is not restarted, or steady typing would put the copy off for ever: changes
    // at 0, 4 and 9 seconds lead to one save at 10.
    if (modified_() && !timer_.isActive()) {
        timer_.start();
    }
}

void RecoveryCopy::SaveIfModified() {
    // A direct call also settles the save that was pending; the next change starts a new interval.
    timer_.stop();
    if (!modified_()) {
        Remove();
        return;
    }
    RecoveryStore* store = Store();
    if (store == nullptr) {
        return;
    }
    const Snapshot snapshot = snapshot_();
    try {
        store->Save(snapshot.melody, snapshot.sourceFile.toStdString());
        hasCopy_ = true;
    } catch (const FileWriteError& error) {
        // A full disk would say so on every change; once is enough.
        if (!saveFailureShown_) {
            saveFailureShown_ = true;
            MessageBoxes::Current().Warn(
                &window_, Title(),
                MelodyFileMessages::RecoveryUnavailable(
                    QString::fromStdString(store->copyPath().parent_path().string()),
                    error.what()));
        }
    }
}

void RecoveryCopy::Remove() {
    timer_.stop();
    // Tests store_ rather than calling Store(), so that no store is made, and no warning shown,
    // just to delete nothing.
    if (store_) {
        store_->Remove();
    }
    hasCopy_ = false;
}

std::optional<RecoveryStore::Recovered> RecoveryCopy::OfferOrphans() {
    const std::vector<RecoveryStore::Orphan> orphans =
        RecoveryStore::FindOrphans(RecoveryStore::DefaultDirectory());
    // The newest orphans are last in the list, so it is walked from the back.
    for (auto orphan = orphans.rbegin(); orphan != orphans.rend(); ++orphan) {
        const int answer = MessageBoxes::Current().Ask(
            &window_, Title(),
            MelodyFileMessages::RestoreQuestion(QString::fromStdString(orphan->sourceFileName),
                                                SavedAt(orphan->savedAt)),
            {tr("復元"), tr("破棄")}, 0);
        // The answer is the button's index: 0 is 復元, and other values lead to Discard below.
        if (answer == 0) {
            RecoveryStore* store = Store();
            // Ends the whole offer, as no older copy could be claimed without a store either. The
            // orphans stay on disk.
            if (store == nullptr) {
                return std::nullopt;
            }
            try {
                RecoveryStore::Recovered recovered = store->Claim(*orphan);
                // The claimed copy now counts as this editor's own.
                hasCopy_ = true;
                return recovered;
            } catch (const FileReadError& error) {
                MessageBoxes::Current().Warn(&window_, Title(),
                                             MelodyFileMessages::RestoreFailed(error.what()));
            }
            // A copy that could not be read is not discarded; the next older one is offered.
            continue;
        }
        try {
            RecoveryStore::Discard(*orphan);
        } catch (const FileWriteError& error) {
            MessageBoxes::Current().Warn(&window_, Title(),
                                         MelodyFileMessages::DiscardFailed(error.what()));
        }
    }
    return std::nullopt;
}

} // namespace korrin
