#pragma once

#include "sound/DeferredNoteOutput.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace korrin {

struct SoundStatus;

// Owns the program's sound engine. Loading a SoundFont takes up to half a second, so it runs on
// a worker thread while the welcome window shows; until it is done, output() is silent.
class SoundSetup : public QObject {
    Q_OBJECT
public:
    struct Result {
        std::shared_ptr<NoteOutput> engine; // null when no sound at all is possible
        QString problem;                    // what is missing and how to fix it; empty if none
    };
    using Loader = std::function<Result()>;

    // The synthesizer of the sound layer, with its SoundFont and audio driver.
    static Loader EngineLoader();
    // What the user is told when the synthesizer cannot sound; empty when it can.
    static QString ProblemText(const SoundStatus& status);

    explicit SoundSetup(Loader loader = EngineLoader());
    ~SoundSetup() override;
    SoundSetup(const SoundSetup&) = delete;
    SoundSetup& operator=(const SoundSetup&) = delete;

    // What the editor plays on, for the whole run.
    NoteOutput* output() { return &output_; }
    void StartLoading();
    bool IsLoaded() const { return loaded_; }
    QString Problem() const { return problem_; }

signals:
    void Loaded();

private:
    void Finish(Result result);

    Loader loader_;
    DeferredNoteOutput output_;
    std::shared_ptr<NoteOutput> engine_;
    QString problem_;
    bool loaded_ = false;
    std::thread worker_;
};

} // namespace korrin
