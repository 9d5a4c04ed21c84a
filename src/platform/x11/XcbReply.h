#pragma once

#include <cstdlib>
#include <memory>

namespace ovrik::x11 {

// xcb hands every reply, error and event to the caller in memory that free() releases.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};

// Owns one of them, so that no way out of a function forgets it.
template <class T> using XcbReply = std::unique_ptr<T, XcbFree>;

// Takes what xcb returned, null included: `auto r = xcbReply(xcb_get_geometry_reply(c, cookie, nullptr));`
template <class T> XcbReply<T> xcbReply(T* p) {
    return XcbReply<T>(p);
}

} // namespace ovrik::x11
