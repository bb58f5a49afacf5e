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
          return loader ? loader() : Result{};
      }) {}

SoundSetup::~SoundSetup() {
    if (worker_.joinable()) {
        worker_.join();
    }
    output_.attach(nullptr);
}

void SoundSetup::StartLoading(SoundOptions options) {
    if (worker_.joinable() || loaded_) {
        return;
    }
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
    engine_ = std::move(result.engine);
    problem_ = std::move(result.problem);
    loaded_ = true;
    output_.attach(engine_.get());
    emit Loaded();
}

const SoundEngine* SoundSetup::Engine() const {
    return dynamic_cast<const SoundEngine*>(engine_.get());
}

SoundState SoundSetup::CurrentState() const {
    return StatusOf(Result{engine_, problem_}).state;
}

SoundSetup::Change SoundSetup::Apply(const SoundOptions& options) {
    if (worker_.joinable() && !loaded_) {
        SoundStatus loading;
        loading.state = SoundState::Starting;
        return {false, loading};
    }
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
    output_.attach(nullptr);
    engine_.reset();
}

} // namespace korrin
