/*
 * Turns window-server listings into flat RawWindow records tagged with the pid each was listed
 * for, preferring one combined listing and falling back to one listing per process.
 */
#include "core/windows/GlobalWindowEnumerator.h"

namespace ovrik {

std::vector<GlobalWindowEnumerator::RawWindow>
GlobalWindowEnumerator::windows(WindowServer& server, const std::vector<int32_t>& pids) {
    std::vector<RawWindow> out;
    auto add = [&](int32_t pid, const std::vector<WindowServerWindow>& listed) {
        for (auto& window : listed)
            out.push_back({window.id, pid, window.title, window.bounds});
    };
    // No pids means no query at all.
    if (pids.empty())
        return out;
    // Listing every window once per application made an opening cost applications times windows.
    if (auto all = server.windows(pids)) {
        // A pid absent from the combined answer contributes nothing; a pid given twice is added
        // twice.
        for (int32_t pid : pids)
            if (auto it = all->find(pid); it != all->end())
                add(pid, it->second);
        return out;
    }
    for (int32_t pid : pids)
        if (auto listed = server.windows(pid))
            add(pid, *listed);
    return out;
}

} // namespace ovrik
