#pragma once

#include "music/NoteOutput.h"

#include <map>
#include <mutex>
#include <vector>

namespace korrin::test {

// A note output that remembers every call, for tests that check what would have sounded.
class RecordingOutput : public NoteOutput {
public:
    enum class Kind { NoteOn, NoteOff, Program };
    struct Event {
        Kind kind;
        int value;    // note, or program
        int velocity; // 0 for note off and program change
        bool operator==(const Event&) const = default;
    };

    void noteOn(int note, int velocity) override { record({Kind::NoteOn, note, velocity}); }
    void noteOff(int note) override { record({Kind::NoteOff, note, 0}); }
    void programChange(int program) override { record({Kind::Program, program, 0}); }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    // Every note started has been ended by a later note-off.
    bool allNotesEnded() const {
        std::map<int, int> sounding;
        for (const Event& event : events()) {
            if (event.kind == Kind::NoteOn) {
                ++sounding[event.value];
            } else if (event.kind == Kind::NoteOff) {
                sounding[event.value] = 0;
            }
        }
        for (const auto& [note, count] : sounding) {
            if (count != 0) {
                return false;
            }
        }
        return true;
    }

private:
    void record(Event event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }

    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

} // namespace korrin::test
