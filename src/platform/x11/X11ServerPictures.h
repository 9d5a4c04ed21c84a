#pragma once

#include "platform/ServerPictures.h"
#include "platform/x11/XcbReply.h"

#include <memory>
#include <optional>
#include <xcb/render.h>
#include <xcb/xcb.h>

namespace ovrik::x11 {

// A window's frames composed with the RENDER extension, on the connection the window was made
// on, so that they reach the server in order with the toolkit's own drawing of it. The server
// scales the layer with its bilinear filter; where a GPU drives the display, it does that there.
// A base handed over again under its key is not sent again, and a layer's memory on the server
// serves the next layer of its size. Every request a load makes is checked, in one wait for the
// server: a load the server refused any part of hands back no frames, and the caller draws them.
class X11ServerPictures : public platform::ServerPictures {
public:
    // `connection` stays the caller's and must outlive every Frames loaded; null loads nothing.
    explicit X11ServerPictures(xcb_connection_t* connection);
    ~X11ServerPictures() override;

    std::unique_ptr<Frames> load(uint64_t window, int x, int y, const Image& base,
                                 const Image& layer) override;

    // A picture on the server with the pixmap it shows.
    struct Picture;
    // The base last handed over under a key, and the memory of a layer no longer shown.
    struct Kept;
    // The requests of one load, whose answers are awaited together.
    struct Checks;

private:
    // What the server offers, asked once: none without the extension's transforms, filters and
    // solid fills, or where 32-bit pixels cannot be handed over as they lie in memory.
    struct Formats {
        xcb_render_pictformat_t argb32 = 0;
        xcb_render_pictformat_t a8 = 0;
        XcbReply<xcb_render_query_pict_formats_reply_t> all;
    };
    const Formats* formats();
    xcb_render_pictformat_t formatOfVisual(xcb_visualid_t visual) const;
    // A 32-bit picture holding `image`: `reuse` when it is of the same size, else a new one. Its
    // requests are checked with `checks`.
    std::shared_ptr<Picture> picture(xcb_window_t window, const Image& image, std::shared_ptr<Picture> reuse,
                                     Checks& checks);
    // A new picture of `width` × `height` pixels of `depth` bits in `format`, with `mask` and
    // `values` as a picture's attributes.
    std::shared_ptr<Picture> newPicture(xcb_window_t window, uint8_t depth, xcb_render_pictformat_t format,
                                        int width, int height, uint32_t mask, const uint32_t* values,
                                        Checks& checks);
    // What a load made is let go, and what it used of the kept pictures with it: a refusal may
    // have been theirs.
    void forgetKept();

    xcb_connection_t* c_;
    bool asked_ = false;
    std::optional<Formats> formats_;
    std::shared_ptr<Kept> kept_;
};

} // namespace ovrik::x11
