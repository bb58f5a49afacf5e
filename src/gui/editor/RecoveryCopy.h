#pragma once

#include "io/RecoveryStore.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korrin {

// The editor's side of the recovery store: while the melody has unsaved changes, a copy of it
// is written at most every kIntervalMs (a single-shot timer a change starts) and whenever the
// caller asks (Play); a normal end removes it. At start, copies left behind by editors that
// ended abnormally are offered for restoring. A store that cannot be made (a read-only home)
// is reported once; the editor goes on without copies.
class RecoveryCopy : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10'000;

    struct Snapshot {
        Melody melody;
        QString sourceFile;
    };

    RecoveryCopy(QWidget& window, std::function<bool()> modified,
                 std::function<Snapshot()> snapshot);
    ~RecoveryCopy() override;

    // The modified state may have changed: a copy is due within kIntervalMs.
    void Changed();
    // Writes the copy now when there are unsaved changes, removes it when there are none.
    void SaveIfModified();
    // The melody was saved or discarded: no copy is kept.
    void Remove();

    // Asks about each copy left behind, newest first, until one is restored: 復元 takes it over
    // (returned, to be loaded), 破棄 deletes it. Copies older than a restored one stay for a
    // later start.
    std::optional<RecoveryStore::Recovered> OfferOrphans();

    const QTimer& timer() const { return timer_; }
    // Whether a copy of the current changes is on disk.
    bool hasCopy() const { return hasCopy_; }

private:
    // The store, made on first use; nullptr when it cannot be.
    RecoveryStore* Store();

    QWidget& window_;
    std::function<bool()> modified_;
    std::function<Snapshot()> snapshot_;
    std::unique_ptr<RecoveryStore> store_;
    bool unavailable_ = false;
    bool saveFailureShown_ = false;
    bool hasCopy_ = false;
    QTimer timer_;
};

} // namespace korrin
