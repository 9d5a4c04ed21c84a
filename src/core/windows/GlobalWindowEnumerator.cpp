#include "core/windows/GlobalWindowEnumerator.h"

namespace ovrik {

std::vector<GlobalWindowEnumerator::RawWindow>
GlobalWindowEnumerator::windows(WindowServer& server, const std::vector<int32_t>& pids) {
    std::vector<RawWindow> out;
    for (int32_t pid : pids) {
        auto listed = server.windows(pid);
        if (!listed)
            continue;
        for (auto& window : *listed)
            out.push_back({window.id, pid, window.title, window.bounds});
    }
    return out;
}

} // namespace ovrik
