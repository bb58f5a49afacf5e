/*
 * Owns the sound output and replaces it while the program runs. The first start and each
 * background restart run on a worker thread, and their results return to this object's thread as
 * queued calls, so the worker does not touch engine_, problem_ or options_. A restart is a chain
 * of jobs: Step takes each result, picks what follows by phase, and ends with Applied. Apply makes
 * the same decisions in one blocking call, and AfterTry holds the rules for both.
 */
#include "app/SoundSetup.h"

#include "sound/SoundEngine.h"

#include <QMetaObject>

namespace korrin {

QString SoundSetup::ProblemText(const SoundStatus& status) {
    QString text;
    switch (status.state) {
    case SoundState::Ok:
    case SoundState::Starting:
        return QString();
    case SoundState::NoSoundFont:
        text = tr("General MIDIのSoundFontが見つからないため、音が鳴りません。\n"
                  "「sudo apt install fluid-soundfont-gm」でSoundFontを入れるか、環境変数 "
                  "KORRINMUSIC_SOUNDFONT にSoundFontファイル（.sf2/.sf3）を指定して、"
                  "KorrinMusicを起動し直してください。");
        break;
    case SoundState::NoAudioDevice:
        text = tr("オーディオ出力装置を開けないため、音が鳴りません。\n"
                  "サウンドカードがつながっていて、PulseAudio（またはPipeWire）が動いているかを"
                  "確かめてから、KorrinMusicを起動し直してください。");
        break;
    }
    text += tr("\n\n編集はこのまま続けられます。");
    if (!status.detail.empty()) {
        text += tr("\n\n詳細: %1").arg(QString::fromStdString(status.detail));
    }
    return text;
}

namespace {

SoundStatus StatusOf(const SoundSetup::Result& result) {
    // A null engine fails this cast as well and ends up below as NoAudioDevice, even when it names
    // no problem.
    if (const auto* engine = dynamic_cast<const SoundEngine*>(result.engine.get())) {
        return engine->status();
    }
    // Another kind of sound (tests) works when it names no problem.
    SoundStatus status;
    status.state =
        result.engine && result.problem.isEmpty() ? SoundState::Ok : SoundState::NoAudioDevice;
    status.detail = result.problem.toStdString();
    return status;
}

} // namespace

SoundSetup::Result SoundSetup::StartEngine(const SoundOptions& options) {
    auto engine = std::make_shared<SoundEngine>(options);
    engine->start();
    return Result{engine, ProblemText(engine->status())};
}

SoundSetup::Next SoundSetup::AfterTry(SoundState tried, SoundState current, bool currentReleased) {
    // At most one retry can follow: a first try that fails for want of a device gives
    // RetryAfterRelease, and after that release a second failure gives Restore, since nothing is
    // left to keep. A SoundFont missing on the first try gives KeepCurrent, because closing the
    // running sound would not help.
    if (tried == SoundState::Ok) {
        return Next::Adopt;
    }
    if (currentReleased) {
        return Next::Restore;
    }
    // An ALSA device opened directly serves one program at a time: the running sound may be
    // what kept the new one from opening it.
    if (tried == SoundState::NoAudioDevice && current == SoundState::Ok) {
        return Next::RetryAfterRelease;
    }
    return Next::KeepCurrent;
}

SoundSetup::SoundSetup(Starter starter) : starter_(std::move(starter)) {}

SoundSetup::SoundSetup(Loader loader)
    : starter_([loader = std::move(loader)](const SoundOptions&) {
          // This starter ignores the options, so a restart just asks the loader again.
          return loader ? loader() : Result{};
      }) {}

// A result the worker posted and this object never took is dropped with its pending events.
SoundSetup::~SoundSetup() {
    // Joined first, because the worker uses this object; then the output is detached before the
    // members, and the engine with them, are destroyed.
    JoinWorker();
    output_.attach(nullptr);
}

void SoundSetup::JoinWorker() {
    // Assigning to or destroying a std::thread that is still joinable ends the program, so each
    // new start passes through here.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SoundSetup::StartLoading(SoundOptions options) {
    if (Busy() || loaded_) {
        return;
    }
    JoinWorker();
    loading_ = true;
    options_ = std::move(options);
    worker_ = std::thread([this, options = options_] {
        Result result = starter_ ? starter_(options) : Result{};
        // Handed to the GUI thread; dropped if this object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { Finish(std::move(result)); },
            Qt::QueuedConnection);
    });
}

void SoundSetup::Finish(Result result) {
    JoinWorker();
    loading_ = false;
    engine_ = std::move(result.engine);
    problem_ = std::move(result.problem);
    loaded_ = true;
    output_.attach(engine_.get());
    // Raised last, so that those who listen find the engine attached and the state complete.
    emit Loaded();
}

const SoundEngine* SoundSetup::Engine() const {
    return dynamic_cast<const SoundEngine*>(engine_.get());
}

SoundState SoundSetup::CurrentState() const {
    return StatusOf(Result{engine_, problem_}).state;
}

bool SoundSetup::Busy() const {
    return loading_ || run_.has_value();
}

SoundSetup::Change SoundSetup::Apply(const SoundOptions& options) {
    if (Busy()) {
        return {false, SoundStatus{}};
    }
    // Both are taken before the first try: Adopt overwrites options_, and after Release the state
    // of the old sound can no longer be asked.
    const SoundOptions previous = options_;
    const SoundState current = CurrentState();
    bool released = false;
    Result tried = starter_(options);
    while (true) {
        SoundStatus status = StatusOf(tried);
        switch (AfterTry(status.state, current, released)) {
        case Next::Adopt:
            Adopt(std::move(tried), options);
            return {true, std::move(status)};
        case Next::RetryAfterRelease:
            Release();
            released = true;
            tried = starter_(options);
            continue;
        case Next::KeepCurrent:
            return {false, std::move(status)};
        case Next::Restore:
            // The failed engine goes first, so that it does not hold the device the previous sound
            // needs. The caller is told the status of the failed try, not that of the restored
            // sound.
            tried = {};
            Adopt(starter_(previous), previous);
            return {false, std::move(status)};
        }
    }
}

// The new sound is attached before the old one goes, so that no note call finds neither.
void SoundSetup::Adopt(Result result, const SoundOptions& options) {
    std::shared_ptr<NoteOutput> old = std::move(engine_);
    engine_ = std::move(result.engine);
    problem_ = std::move(result.problem);
    options_ = options;
    loaded_ = true;
    output_.attach(engine_.get());
    old.reset();
}

void SoundSetup::Release() {
    // Detached before it is destroyed, so that no note reaches an engine that is gone.
    output_.attach(nullptr);
    engine_.reset();
}

std::optional<SoundSetup::Change>
SoundSetup::ApplyInBackground(const SoundOptions& options, std::function<void()> beforeLettingGo) {
    if (Busy()) {
        return Change{false, SoundStatus{}};
    }
    run_.emplace();
    run_->options = options;
    run_->previous = options_;
    run_->current = CurrentState();
    run_->beforeLettingGo = std::move(beforeLettingGo);
    OnWorker([this, options] { return starter_(options); });
    return std::nullopt;
}

// One job at a time: the previous one has handed its result over (its last act) before the
// next starts, so the jobs and the steps between them never overlap.
void SoundSetup::OnWorker(std::function<Result()> job) {
    JoinWorker();
    worker_ = std::thread([this, job = std::move(job)] {
        Result result = job();
        // `this` is alive: its destructor joins this thread first.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { Step(std::move(result)); },
            Qt::QueuedConnection);
    });
}

void SoundSetup::Step(Result result) {
    JoinWorker();
    switch (run_->phase) {
    case Phase::Trying:
        StepAfterTry(std::move(result));
        return;
    case Phase::Restoring:
        Replace(std::move(result), run_->previous);
        return;
    case Phase::LettingGo: {
        // The run ends before the signal, so that Busy is false for the listeners and one of them
        // may start another restart.
        const Change change = std::move(run_->change);
        run_.reset();
        emit Applied(change);
        return;
    }
    }
}

void SoundSetup::StepAfterTry(Result tried) {
    Run& run = *run_;
    SoundStatus status = StatusOf(tried);
    const Next next = AfterTry(status.state, run.current, run.released);
    // A retry writes this again and restoring does not, so Applied reports the last try of the new
    // options, also when the old sound came back.
    run.change = {next == Next::Adopt, std::move(status)};
    switch (next) {
    case Next::Adopt:
        Replace(std::move(tried), run.options);
        return;
    case Next::RetryAfterRelease: {
        // The phase stays Trying, so the second result comes back to this method, where released
        // turns another failure into Restore.
        run.released = true;
        std::shared_ptr<NoteOutput> old = TakeRunning();
        output_.attach(nullptr);
        // The old sound must be gone, its device closed, before the second try.
        OnWorker([this, old = std::move(old), options = run.options]() mutable {
            old.reset();
            return starter_(options);
        });
        return;
    }
    case Next::KeepCurrent:
        LetGo(std::move(tried.engine));
        return;
    case Next::Restore:
        run.phase = Phase::Restoring;
        OnWorker([this, failed = std::move(tried.engine), previous = run.previous]() mutable {
            // The failed engine must close before the previous one starts, as both may need the
            // same device.
            failed.reset();
            return starter_(previous);
        });
        return;
    }
}

// Adopt, with the old sound's end (its audio thread joined) left to the worker.
void SoundSetup::Replace(Result result, const SoundOptions& options) {
    std::shared_ptr<NoteOutput> old = TakeRunning();
    engine_ = std::move(result.engine);
    problem_ = std::move(result.problem);
    options_ = options;
    loaded_ = true;
    output_.attach(engine_.get());
    LetGo(std::move(old));
}

std::shared_ptr<NoteOutput> SoundSetup::TakeRunning() {
    // After a release engine_ is null, so the callback runs at most once in a run, although a
    // retry and Replace both come through here.
    if (engine_ != nullptr && run_->beforeLettingGo) {
        run_->beforeLettingGo();
    }
    return std::move(engine_);
}

void SoundSetup::LetGo(std::shared_ptr<NoteOutput> sound) {
    // A null sound takes this way too: the extra job brings Step to the LettingGo phase, where the
    // run ends and Applied is raised.
    run_->phase = Phase::LettingGo;
    OnWorker([sound = std::move(sound)]() mutable {
        sound.reset();
        return Result{};
    });
}

} // namespace korrin
