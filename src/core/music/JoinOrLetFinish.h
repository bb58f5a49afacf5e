#pragma once

#include <thread>

namespace korrin {

// Waits for a playback thread to end. Called from that thread itself (a handler of the end of
// playback that plays again), it lets the thread finish on its own instead, since a thread
// cannot join itself; the thread touches nothing of its owner after calling such a handler.
inline void JoinOrLetFinish(std::thread& thread) {
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

} // namespace korrin
