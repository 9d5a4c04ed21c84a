#pragma once

#include "core/windows/ElementSearch.h"
#include "platform/Geometry.h"
#include "platform/WindowServer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// A user-facing window of one process, as the window server lists it.
struct WindowServerWindow {
    uint32_t id = 0;
    std::optional<std::string> title;
    std::optional<platform::Rect> bounds;
    bool isFullscreen = false;
};

// Lists the user-facing windows of one process across every desktop of every display. Titles
// the server does not give come from the title property, accessibility, or the last title seen
// for the window while every source is silent; a title property that is there and empty means
// the window has none. Titles are kept only for windows the last listing named. Callable from
// any thread; the title cache is the only shared state.
class WindowServer {
public:
    WindowServer(std::shared_ptr<platform::WindowServer> server, std::shared_ptr<ElementSearch> elements);

    // Absent when a query failed; empty when the process has no qualifying window.
    std::optional<std::vector<WindowServerWindow>> windows(int32_t pid);
    // The windows of several processes from one listing of every desktop: each process's as
    // windows(pid) would give them, without listing every window once per process. Absent when
    // the listing failed; a process without qualifying windows maps to an empty list.
    std::optional<std::map<int32_t, std::vector<WindowServerWindow>>>
    windows(const std::vector<int32_t>& pids);

    // The title last resolved for a window.
    std::optional<std::string> cachedTitle(uint32_t wid);

    platform::WindowServer& server() { return *server_; }

private:
    // Every window record on every desktop, in the server's order.
    std::optional<std::vector<platform::WindowRecord>> listing();
    // The qualifying windows among one process's records.
    std::vector<WindowServerWindow> select(const std::vector<const platform::WindowRecord*>& records,
                                           int32_t pid);
    std::optional<std::string> resolveTitle(uint32_t wid, const std::optional<std::string>& iteratorTitle,
                                            int32_t pid);
    void cacheTitle(const std::string& title, uint32_t wid);
    void forgetTitle(uint32_t wid);
    void forgetTitlesOfWindowsGone(const std::vector<platform::WindowRecord>& records);

    std::shared_ptr<platform::WindowServer> server_;
    std::shared_ptr<ElementSearch> elements_;
    std::mutex titleCacheLock_;
    std::map<uint32_t, std::string> titleCache_;
};

} // namespace ovrik
