#include "sound/FluidLog.h"

#include <fluidsynth.h>
#include <glib.h>
#include <mutex>

namespace korrin {
namespace {

// A misbehaving driver can log in a loop; keep only the newest.
constexpr std::size_t kMaxKeptMessages = 64;

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Messages() {
    static std::vector<std::string> messages;
    return messages;
}

void Keep(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    std::lock_guard lock(LogMutex());
    auto& messages = Messages();
    if (messages.size() == kMaxKeptMessages) {
        messages.erase(messages.begin());
    }
    messages.push_back(std::move(text));
}

void Collect(int level, const char* message, void*) {
    if (level != FLUID_DBG && message != nullptr) {
        Keep(message);
    }
}

// libinstpatch, which FluidSynth asks to read files that are no SoundFont it knows, reports
// through GLib's default domain, which prints to stderr. Its warnings belong with FluidSynth's
// own messages about the file; its criticals are failed internal checks ("assertion ...
// failed") that say nothing about the file beyond what FluidSynth says, so they are dropped.
void CollectGLib(const gchar*, GLogLevelFlags level, const gchar* message, gpointer) {
    if (message != nullptr && (level & G_LOG_LEVEL_CRITICAL) == 0) {
        Keep(message);
    }
}

} // namespace

void FluidLog::Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, Collect, nullptr);
        }
        g_log_set_handler(nullptr,
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                                      G_LOG_LEVEL_MESSAGE | G_LOG_FLAG_FATAL |
                                                      G_LOG_FLAG_RECURSION),
                          CollectGLib, nullptr);
    });
}

std::vector<std::string> FluidLog::Take() {
    std::lock_guard lock(LogMutex());
    std::vector<std::string> taken;
    taken.swap(Messages());
    return taken;
}

std::string FluidLog::Last() {
    std::lock_guard lock(LogMutex());
    return Messages().empty() ? std::string() : Messages().back();
}

} // namespace korrin
