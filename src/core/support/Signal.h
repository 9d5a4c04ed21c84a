/*
 * Observer signals whose subscriptions end with a Connection. connect stores each slot in a shared
 * list and returns a Connection whose disconnect removes it again. The disconnect lambda holds
 * only weak pointers, so a Connection that outlives its Signal does nothing. emit iterates over a
 * copy of the list: slots connected during an emit wait for the next one, and a slot disconnected
 * mid-emit is skipped through its alive flag.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace ovrik {

// Ends a subscription when destroyed (or on disconnect()).
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& o) noexcept : disconnect_(std::move(o.disconnect_)) { o.disconnect_ = nullptr; }
    // The held subscription ends before taking the other one, so assigning over a live Connection
    // does not leave it connected.
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            disconnect();
            disconnect_ = std::move(o.disconnect_);
            o.disconnect_ = nullptr;
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (disconnect_) {
            // The function is cleared before it runs, so a re-entrant or repeated disconnect runs
            // it only once.
            auto d = std::move(disconnect_);
            disconnect_ = nullptr;
            d();
        }
    }
    bool connected() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

// How observable models tell their views that something changed. Used on the main thread only.
// Slots may connect or disconnect others (or themselves) while a signal is being emitted.
template <class... Args> class Signal {
public:
    using Slot = std::function<void(const Args&...)>;

    // Discarding the result disconnects at once, because the temporary Connection is destroyed.
    [[nodiscard]] Connection connect(Slot slot) {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        entries_->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list = entries_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Connection([list, weakEntry] {
            auto l = list.lock();
            auto e = weakEntry.lock();
            if (!l || !e)
                return;
            e->alive = false;
            std::erase(*l, e);
        });
    }

    void emit(const Args&... args) const {
        auto snapshot = *entries_;
        for (auto& e : snapshot)
            if (e->alive)
                e->slot(args...);
    }
    void operator()(const Args&... args) const { emit(args...); }
    size_t slotCount() const { return entries_->size(); }

private:
    struct Entry {
        Slot slot;
        bool alive;
    };
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> entries_ =
        std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};

} // namespace ovrik
