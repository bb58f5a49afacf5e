#pragma once

#include "sound/DeferredNoteOutput.h"
#include "sound/SoundOptions.h"
#include "sound/SoundStatus.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace korrin {

class SoundEngine;

// Owns the program's sound engine. Loading a SoundFont takes up to half a second, so it runs on
// a worker thread while the welcome window shows; until it is done, output() is silent. The
// settings dialog may later restart it with other options (ApplyInBackground); output() stays
// the same.
class SoundSetup : public QObject {
    Q_OBJECT
public:
    struct Result {
        std::shared_ptr<NoteOutput> engine; // null when no sound at all is possible
        QString problem;                    // what is missing and how to fix it; empty if none
    };
    // Makes the sound for the options given.
    using Starter = std::function<Result(const SoundOptions&)>;
    // Makes the sound whatever the options (tests).
    using Loader = std::function<Result()>;

    // The synthesizer of the sound layer, with its SoundFont and audio driver.
    static Result StartEngine(const SoundOptions& options);
    // What the user is told when the synthesizer cannot sound; empty when it can.
    static QString ProblemText(const SoundStatus& status);

    // After trying to start the sound with new options: what to do with the result.
    enum class Next {
        Adopt,             // the new sound works: it replaces the running one
        RetryAfterRelease, // the device may be held by the running sound: free it, try again
        KeepCurrent,       // the running sound was never touched: it stays
        Restore,           // the running sound was let go: start it again as it was
    };
    static Next AfterTry(SoundState tried, SoundState current, bool currentReleased);

    explicit SoundSetup(Starter starter = StartEngine);
    explicit SoundSetup(Loader loader);
    ~SoundSetup() override;
    SoundSetup(const SoundSetup&) = delete;
    SoundSetup& operator=(const SoundSetup&) = delete;

    // What the editor plays on, for the whole run.
    NoteOutput* output() { return &output_; }
    void StartLoading(SoundOptions options = {});
    bool IsLoaded() const { return loaded_; }
    QString Problem() const { return problem_; }
    // The options the running sound was started with.
    const SoundOptions& Options() const { return options_; }
    // The running synthesizer, or nullptr when the sound is not one (or not loaded yet).
    const SoundEngine* Engine() const;

    // Restarts the sound with `options`, on the calling thread (which waits the fraction of a
    // second a SoundFont takes to load: tests and first starts); nothing may be playing on
    // output(). Before StartLoading, it is the first start. On failure the previous sound stays
    // in force; `status` is that of the try (state Starting while the first load or an
    // ApplyInBackground is still under way, when nothing was tried).
    struct Change {
        bool applied = false;
        SoundStatus status;
    };
    Change Apply(const SoundOptions& options);

    // Apply without blocking the calling (GUI) thread: each start, and each letting go of a
    // synthesizer (which joins its audio thread), runs on the worker thread, while the steps
    // of AfterTry are taken on this thread. So the new sound is attached here before the old
    // one goes, and until then notes go to the old one. Applied reports the end, once the old
    // sound is gone. Returns nullopt when the apply has started; otherwise nothing was done and
    // the answer says why: state Starting while the first load or another apply is under way.
    // `beforeLettingGo` runs on this thread just before the running sound is let go: playback
    // may have been started on it meanwhile, from a thread that must end first.
    std::optional<Change> ApplyInBackground(const SoundOptions& options,
                                            std::function<void()> beforeLettingGo = {});
    bool IsApplying() const { return run_.has_value(); }

signals:
    void Loaded();
    void Applied(const korrin::SoundSetup::Change& change);

private:
    // An ApplyInBackground under way. Phases: the try (again after a release), the restart of
    // the previous sound when the try failed after the release, the old sound's end.
    enum class Phase { Trying, Restoring, LettingGo };
    struct Run {
        SoundOptions options;
        SoundOptions previous;
        SoundState current = SoundState::Starting;
        bool released = false;
        Phase phase = Phase::Trying;
        Change change;
        std::function<void()> beforeLettingGo;
    };

    void Finish(Result result);
    void Adopt(Result result, const SoundOptions& options);
    void Release();
    SoundState CurrentState() const;
    bool Busy() const;
    void OnWorker(std::function<Result()> job);
    void Step(Result result);
    void StepAfterTry(Result tried);
    void Replace(Result result, const SoundOptions& options);
    std::shared_ptr<NoteOutput> TakeRunning();
    void LetGo(std::shared_ptr<NoteOutput> sound);
    void JoinWorker();

    Starter starter_;
    DeferredNoteOutput output_;
    std::shared_ptr<NoteOutput> engine_;
    SoundOptions options_;
    QString problem_;
    bool loaded_ = false;
    bool loading_ = false; // StartLoading's thread has not handed its result over yet
    std::optional<Run> run_;
    std::thread worker_;
};

} // namespace korrin
