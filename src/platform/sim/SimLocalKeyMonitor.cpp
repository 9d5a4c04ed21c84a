/*
 * Simulates local key monitors. addMonitor() appends a handler and returns a token whose
 * destruction removes it. press(), setModifiers() and takeKeys() build events that deliver() hands
 * to the installed handlers, newest first, until one swallows the event.
 */
#include "platform/sim/SimLocalKeyMonitor.h"

#include <algorithm>

namespace ovrik::sim {

using platform::KeyVerdict;
using platform::LocalKeyEvent;

std::shared_ptr<void> SimLocalKeyMonitor::addMonitor(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{std::move(handler)});
    handlers_->push_back(entry);
    ++installs_;
    // The token holds only weak references, so it never keeps the list alive. Dropping it after
    // the monitor is destroyed does nothing.
    std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list = handlers_;
    std::weak_ptr<Entry> weakEntry = entry;
    struct Token {
        Token(std::weak_ptr<std::vector<std::shared_ptr<Entry>>> l, std::weak_ptr<Entry> e)
            : list(std::move(l)), entry(std::move(e)) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list;
        std::weak_ptr<Entry> entry;
        ~Token() {
            auto l = list.lock();
            auto e = entry.lock();
            if (l && e)
                std::erase(*l, e);
        }
    };
    return std::make_shared<Token>(list, weakEntry);
}

KeyVerdict SimLocalKeyMonitor::press(int64_t keyCode, std::string characters, uint64_t extraFlags) {
    return deliver({LocalKeyEvent::Kind::keyDown, keyCode, modifiers_ | extraFlags, std::move(characters)});
}

KeyVerdict SimLocalKeyMonitor::setModifiers(uint64_t flags) {
    modifiers_ = flags;
    return deliver({LocalKeyEvent::Kind::flagsChanged, LocalKeyEvent::kUnknownKeyCode, flags, {}});
}

void SimLocalKeyMonitor::takeKeys() {
    deliver({LocalKeyEvent::Kind::keysTaken, LocalKeyEvent::kUnknownKeyCode, 0, {}});
}

KeyVerdict SimLocalKeyMonitor::deliver(const LocalKeyEvent& event) {
    // A handler may remove itself or others while it runs.
    auto snapshot = *handlers_;
    // The find skips entries removed during this delivery. Monitors added during delivery see
    // nothing until the next event. takeKeys() ignores the resulting verdict.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (std::find(handlers_->begin(), handlers_->end(), *it) == handlers_->end())
            continue;
        if ((*it)->handler(event) == KeyVerdict::swallow)
            return KeyVerdict::swallow;
    }
    return KeyVerdict::pass;
}

} // namespace ovrik::sim
