// A small X client for the end-to-end tests: one process with a top-level window per title, of
// one WM_CLASS, with or without _NET_WM_PID. A window asked to close (WM_DELETE_WINDOW) goes;
// the process ends with its last window, as most programs do.
//
//   ovrik_test_client [--no-pid] INSTANCE CLASS TITLE...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Looks the atom up with a blocking round trip; only_if_exists is 0, so the server creates an atom
// it does not know yet. A failed reply gives XCB_ATOM_NONE, and the reply buffer is allocated by
// xcb, so it is freed here.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                    nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

// Replaces the property with the string's bytes in 8-bit format. No terminating NUL is added, so
// WM_CLASS carries its own NULs inside the string.
void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, const std::string& s) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, 8, static_cast<uint32_t>(s.size()),
                        s.data());
}

} // namespace

int main(int argc, char** argv) {
    bool withPid = true;
    int first = 1;
    // The flag is recognised only as the first argument; when present, INSTANCE moves from argv[1]
    // to argv[2].
    if (argc > 1 && std::strcmp(argv[1], "--no-pid") == 0) {
        withPid = false;
        first = 2;
    }
    if (argc - first < 3) {
        std::fprintf(stderr, "usage: %s [--no-pid] INSTANCE CLASS TITLE...\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS"), deleteWindow = intern(c, "WM_DELETE_WINDOW"),
                     netName = intern(c, "_NET_WM_NAME"), utf8 = intern(c, "UTF8_STRING"),
                     netPid = intern(c, "_NET_WM_PID");
    // WM_CLASS is the instance and then the class, each ending in NUL. Appending '\0' to a
    // std::string keeps the embedded NULs, giving for example "a\0B\0".
    std::string wmClass = std::string(argv[first]) + '\0' + argv[first + 1] + '\0';
    std::set<xcb_window_t> open;
    for (int i = first + 2; i < argc; ++i) {
        xcb_window_t w = xcb_generate_id(c);
        // The values must follow the order of the CW bits in the mask: the background pixel comes
        // before the event mask.
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        // Each window is offset 40 px further along both axes than the previous one: the first
        // title (i = first + 2) is at 80,80 and the second at 120,120.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 40 * (i - first), 40 * (i - first), 320,
                          140, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        setText(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, argv[i]);
        setText(c, w, netName, utf8, argv[i]);
        setText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        if (withPid) {
            const uint32_t pid = static_cast<uint32_t>(getpid());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        xcb_map_window(c, w);
        open.insert(w);
    }
    // Without this flush, the created and mapped windows could stay in the output buffer while the
    // loop blocks waiting for events.
    xcb_flush(c);
    while (!open.empty()) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 1; // the display went away
        // Masking with 0x7f drops the bit that marks events sent with SendEvent, which is how
        // WM_DELETE_WINDOW messages arrive.
        if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            // erase returns how many windows it removed, so a repeated delete request, or one for
            // a window that is not ours, does nothing. The loop ends once the set is empty.
            if (m->type == protocols && m->data.data32[0] == deleteWindow && open.erase(m->window)) {
                xcb_destroy_window(c, m->window);
                xcb_flush(c);
            }
        }
        std::free(ev);
    }
    xcb_disconnect(c);
    return 0;
}
