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

SoundSetup::Loader SoundSetup::EngineLoader() {
    return [] {
        auto engine = std::make_shared<SoundEngine>();
        engine->start();
        return Result{engine, ProblemText(engine->status())};
    };
}

SoundSetup::SoundSetup(Loader loader) : loader_(std::move(loader)) {}

SoundSetup::~SoundSetup() {
    if (worker_.joinable()) {
        worker_.join();
    }
    output_.attach(nullptr);
}

void SoundSetup::StartLoading() {
    if (worker_.joinable() || loaded_) {
        return;
    }
    worker_ = std::thread([this] {
        Result result = loader_ ? loader_() : Result{};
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

} // namespace korrin
