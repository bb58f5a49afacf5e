#include "FluidLog.h"

#include <fluidsynth.h>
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

void Collect(int level, const char* message, void*) {
    if (level == FLUID_DBG || message == nullptr) {
        return;
    }
    std::string text(message);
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

} // namespace

void FluidLog::Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, Collect, nullptr);
        }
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
