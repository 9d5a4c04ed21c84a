#pragma once

#include <chrono>
#include <functional>

namespace ovrik::test {

// Runs what the Qt event loop has pending, for at most a few milliseconds.
void pump();

// Polls `done` every few milliseconds, calling `between` (when given) before each poll, until it
// holds or `timeout` has passed (four times that in a sanitizer build); whether it held.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               const std::function<void()>& between = {});

// Polls `done`, pumping the event loop before each poll, until it holds or `timeout` has passed;
// whether it held. How tests wait for what happens later: never for a fixed time.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace ovrik::test
