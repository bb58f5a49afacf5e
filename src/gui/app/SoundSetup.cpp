#include "app/SoundSetup.h"

#include <QMetaObject>

namespace korrin {

SoundSetup::Loader SoundSetup::EngineLoader() {
    return [] { return Result{nullptr, tr("音源が組み込まれていないため、音は鳴りません。")}; };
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
