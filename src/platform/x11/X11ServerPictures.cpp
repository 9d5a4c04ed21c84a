#include "platform/x11/X11ServerPictures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <utility>
#include <vector>

namespace ovrik::x11 {

namespace {

// Frees what another request made, with any error the server answers kept from the toolkit,
// which would log it: the resource may be gone already.
void quietly(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_discard_reply(c, cookie.sequence);
}

} // namespace

struct X11ServerPictures::Picture {
    Picture(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_render_picture_t id, int width, int height)
        : c(c), pixmap(pixmap), id(id), width(width), height(height) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    xcb_connection_t* c;
    xcb_pixmap_t pixmap;
    xcb_render_picture_t id;
    int width, height;
    // Only what the server made is freed: an id it refused may be another resource's.
    bool pixmapMade = true, pictureMade = true;
    ~Picture() {
        if (pictureMade)
            quietly(c, xcb_render_free_picture_checked(c, id));
        if (pixmapMade)
            quietly(c, xcb_free_pixmap_checked(c, pixmap));
        xcb_flush(c);
    }
};

struct X11ServerPictures::Kept {
    uint64_t baseKey = 0;
    std::shared_ptr<Picture> base;
    std::shared_ptr<Picture> spareLayer;
};

// The requests of one load, whose answers are awaited together.
struct X11ServerPictures::Checks {
    explicit Checks(xcb_connection_t* c) : c(c) {}
    xcb_connection_t* c;
    std::vector<xcb_void_cookie_t> sent;
    struct Made {
        xcb_void_cookie_t cookie;
        bool* made;
    };
    std::vector<Made> made;
    // The graphics contexts the uploads use, freed when the server made them.
    struct Gc {
        xcb_gcontext_t id;
        bool made;
    };
    std::list<Gc> gcs;

    void add(xcb_void_cookie_t cookie) { sent.push_back(cookie); }
    // A request that makes a resource: `*made` says, once answered, whether the server made it.
    void add(xcb_void_cookie_t cookie, bool* made) {
        sent.push_back(cookie);
        this->made.push_back({cookie, made});
    }
    // Whether the server did every request. One wait: the last one's answer comes after all the
    // others', which are then at hand.
    bool allDone() {
        bool done = true;
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            xcb_generic_error_t* error = xcb_request_check(c, *it);
            for (const Made& m : made)
                if (m.cookie.sequence == it->sequence)
                    *m.made = error == nullptr;
            done = done && error == nullptr;
            std::free(error);
        }
        return done;
    }
};

namespace {

// RENDER's fixed point: 16 bits of fraction.
xcb_render_fixed_t fixed(double v) {
    return static_cast<xcb_render_fixed_t>(std::lround(v * 65536));
}

using Picture = X11ServerPictures::Picture;

class RenderFrames : public platform::ServerPictures::Frames {
public:
    RenderFrames(xcb_connection_t* c, xcb_render_picture_t window, std::shared_ptr<Picture> base,
                 std::shared_ptr<Picture> layer, std::shared_ptr<Picture> fade,
                 std::weak_ptr<X11ServerPictures::Kept> kept, int x, int y)
        : c_(c), window_(window), base_(std::move(base)), layer_(std::move(layer)), fade_(std::move(fade)),
          kept_(std::move(kept)), x_(x), y_(y) {}

    ~RenderFrames() override;

    void draw(double scale, double centreX, double centreY, double opacity) override {
        const auto w = static_cast<uint16_t>(base_->width), h = static_cast<uint16_t>(base_->height);
        const auto x = static_cast<int16_t>(x_), y = static_cast<int16_t>(y_);
        xcb_render_composite(c_, XCB_RENDER_PICT_OP_SRC, base_->id, XCB_NONE, window_, 0, 0, 0, 0, x, y, w,
                             h);
        opacity = std::clamp(opacity, 0.0, 1.0);
        if (opacity > 0 && scale > 0) {
            // The transform takes a point of the window to the layer's point shown there: the
            // inverse of scaling about the centre.
            const double inverse = 1 / scale;
            const xcb_render_transform_t t{fixed(inverse),
                                           0,
                                           fixed(centreX * (1 - inverse)),
                                           0,
                                           fixed(inverse),
                                           fixed(centreY * (1 - inverse)),
                                           0,
                                           0,
                                           fixed(1)};
            xcb_render_set_picture_transform(c_, layer_->id, t);
            // The fade is the one pixel of a repeating picture made with the others, written
            // over for each frame: a frame makes nothing on the server that it could refuse.
            xcb_render_picture_t mask = XCB_NONE;
            if (opacity < 1) {
                mask = fade_->id;
                const auto a = static_cast<uint16_t>(std::lround(opacity * 0xffff));
                const xcb_rectangle_t pixel{0, 0, 1, 1};
                xcb_render_fill_rectangles(c_, XCB_RENDER_PICT_OP_SRC, mask, xcb_render_color_t{0, 0, 0, a},
                                           1, &pixel);
            }
            // Only where the scaled layer lands, a pixel short of its edges: there every sample the
            // filter takes lies inside the layer, which lets the server take its quickest way.
            const int left = std::max(0, static_cast<int>(std::ceil(centreX - centreX * scale)) + 1);
            const int top = std::max(0, static_cast<int>(std::ceil(centreY - centreY * scale)) + 1);
            const int right =
                std::min<int>(w, static_cast<int>(std::floor(centreX + (w - centreX) * scale)) - 1);
            const int bottom =
                std::min<int>(h, static_cast<int>(std::floor(centreY + (h - centreY) * scale)) - 1);
            if (right > left && bottom > top)
                xcb_render_composite(c_, XCB_RENDER_PICT_OP_OVER, layer_->id, mask, window_,
                                     static_cast<int16_t>(left), static_cast<int16_t>(top), 0, 0,
                                     static_cast<int16_t>(x + left), static_cast<int16_t>(y + top),
                                     static_cast<uint16_t>(right - left),
                                     static_cast<uint16_t>(bottom - top));
        }
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_render_picture_t window_;
    std::shared_ptr<Picture> base_, layer_, fade_;
    std::weak_ptr<X11ServerPictures::Kept> kept_;
    int x_, y_;
};

RenderFrames::~RenderFrames() {
    quietly(c_, xcb_render_free_picture_checked(c_, window_));
    xcb_flush(c_);
    // The next layer of this size is written over this one's memory rather than new memory that
    // the server must find and clear first.
    if (auto kept = kept_.lock())
        kept->spareLayer = std::move(layer_);
}

// Hands `image` to a 32-bit pixmap.
void upload(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc,
            const platform::ServerPictures::Image& image, X11ServerPictures::Checks& checks) {
    const size_t row = static_cast<size_t>(image.width) * 4;
    // The request's own header is 24 bytes; the server's limit counts 4-byte units. Requests of
    // a few pages each: a server grows its buffer to hold a whole request, and copies it there.
    const size_t limit =
        std::min<size_t>(static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4, 64 * 1024);
    const size_t rowsPerRequest = std::max<size_t>(1, (limit > 24 ? limit - 24 : 0) / row);
    std::vector<uint8_t> packed;
    for (int top = 0; top < image.height;) {
        const int rows =
            static_cast<int>(std::min<size_t>(rowsPerRequest, static_cast<size_t>(image.height - top)));
        const uint8_t* data =
            image.pixels + static_cast<size_t>(top) * static_cast<size_t>(image.bytesPerLine);
        if (static_cast<size_t>(image.bytesPerLine) != row) {
            packed.resize(row * static_cast<size_t>(rows));
            for (int r = 0; r < rows; ++r)
                std::memcpy(packed.data() + row * static_cast<size_t>(r),
                            data + static_cast<size_t>(r) * static_cast<size_t>(image.bytesPerLine), row);
            data = packed.data();
        }
        checks.add(xcb_put_image_checked(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                                         static_cast<uint16_t>(image.width), static_cast<uint16_t>(rows), 0,
                                         static_cast<int16_t>(top), 0, 32,
                                         static_cast<uint32_t>(row * static_cast<size_t>(rows)), data));
        top += rows;
    }
}

bool usable(const platform::ServerPictures::Image& i) {
    return i.pixels && i.width > 0 && i.height > 0 && i.width <= 0x7fff && i.height <= 0x7fff &&
           i.bytesPerLine >= i.width * 4;
}

} // namespace

X11ServerPictures::X11ServerPictures(xcb_connection_t* connection)
    : c_(connection), kept_(std::make_shared<Kept>()) {}

X11ServerPictures::~X11ServerPictures() = default;

const X11ServerPictures::Formats* X11ServerPictures::formats() {
    if (asked_)
        return formats_ ? &*formats_ : nullptr;
    asked_ = true;
    if (!c_ || xcb_connection_has_error(c_))
        return nullptr;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_render_id);
    if (!ext || !ext->present)
        return nullptr;
    auto version = xcbReply(xcb_render_query_version_reply(c_, xcb_render_query_version(c_, 0, 11), nullptr));
    // Transforms and filters came with 0.6, solid fills with 0.10.
    if (!version || (version->major_version == 0 && version->minor_version < 10))
        return nullptr;
    // Pixels go over as they lie in memory: 32 bits each, in the server's byte order.
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsb != (std::endian::native == std::endian::little))
        return nullptr;
    bool pixmaps32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        pixmaps32 |= f.data->depth == 32 && f.data->bits_per_pixel == 32;
    bool depth32 = false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            depth32 |= d.data->depth == 32;
    if (!pixmaps32 || !depth32)
        return nullptr;
    Formats found;
    found.all = xcbReply(xcb_render_query_pict_formats_reply(c_, xcb_render_query_pict_formats(c_), nullptr));
    if (!found.all)
        return nullptr;
    for (auto f = xcb_render_query_pict_formats_formats_iterator(found.all.get()); f.rem;
         xcb_render_pictforminfo_next(&f)) {
        const auto& d = f.data->direct;
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32 && d.alpha_shift == 24 &&
            d.alpha_mask == 0xff && d.red_shift == 16 && d.red_mask == 0xff && d.green_shift == 8 &&
            d.green_mask == 0xff && d.blue_shift == 0 && d.blue_mask == 0xff)
            found.argb32 = f.data->id;
        // The fade: alpha alone.
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 8 && d.alpha_shift == 0 &&
            d.alpha_mask == 0xff && d.red_mask == 0 && d.green_mask == 0 && d.blue_mask == 0)
            found.a8 = f.data->id;
    }
    if (found.argb32 == 0 || found.a8 == 0)
        return nullptr;
    formats_ = std::move(found);
    return &*formats_;
}

xcb_render_pictformat_t X11ServerPictures::formatOfVisual(xcb_visualid_t visual) const {
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats_->all.get()); s.rem;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                 xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    return v.data->format;
    return 0;
}

std::shared_ptr<X11ServerPictures::Picture>
X11ServerPictures::newPicture(xcb_window_t window, uint8_t depth, xcb_render_pictformat_t format, int width,
                              int height, uint32_t mask, const uint32_t* values, Checks& checks) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    const auto pixmapMade = xcb_create_pixmap_checked(c_, depth, pixmap, window, static_cast<uint16_t>(width),
                                                      static_cast<uint16_t>(height));
    const xcb_render_picture_t id = xcb_generate_id(c_);
    const auto pictureMade = xcb_render_create_picture_checked(c_, id, pixmap, format, mask, values);
    auto p = std::make_shared<Picture>(c_, pixmap, id, width, height);
    checks.add(pixmapMade, &p->pixmapMade);
    checks.add(pictureMade, &p->pictureMade);
    return p;
}

std::shared_ptr<X11ServerPictures::Picture> X11ServerPictures::picture(xcb_window_t window,
                                                                       const Image& image,
                                                                       std::shared_ptr<Picture> reuse,
                                                                       Checks& checks) {
    std::shared_ptr<Picture> p = std::move(reuse);
    if (!p || p->width != image.width || p->height != image.height)
        p = newPicture(window, 32, formats_->argb32, image.width, image.height, 0, nullptr, checks);
    // Freed once the server says it made it, with the load's other answers.
    auto& gc = checks.gcs.emplace_back(Checks::Gc{xcb_generate_id(c_), false});
    checks.add(xcb_create_gc_checked(c_, gc.id, p->pixmap, 0, nullptr), &gc.made);
    upload(c_, p->pixmap, gc.id, image, checks);
    return p;
}

void X11ServerPictures::forgetKept() {
    kept_->baseKey = 0;
    kept_->base = nullptr;
    kept_->spareLayer = nullptr;
}

std::unique_ptr<platform::ServerPictures::Frames>
X11ServerPictures::load(uint64_t window, int x, int y, const Image& base, const Image& layer) {
    if (!usable(base) || !usable(layer) || base.width != layer.width || base.height != layer.height ||
        !formats())
        return nullptr;
    const auto win = static_cast<xcb_window_t>(window);
    auto attributes =
        xcbReply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, win), nullptr));
    if (!attributes)
        return nullptr;
    const xcb_render_pictformat_t windowFormat = formatOfVisual(attributes->visual);
    if (windowFormat == 0)
        return nullptr;

    // Every request below is checked, with one wait for the server at the end: a server that
    // refuses one (out of memory, an id in use, a kept picture another client freed) leaves the
    // frames to the view, rather than showing frames composed from what it does not have.
    Checks checks(c_);
    std::shared_ptr<Picture> basePicture;
    if (base.key != 0 && kept_->baseKey == base.key && kept_->base && kept_->base->width == base.width &&
        kept_->base->height == base.height) {
        basePicture = kept_->base;
        // Asks nothing of it but that it still be there.
        checks.add(xcb_render_change_picture_checked(c_, basePicture->id, 0, nullptr));
    } else {
        basePicture = picture(win, base, nullptr, checks);
        kept_->baseKey = base.key;
        kept_->base = base.key != 0 ? basePicture : nullptr;
    }
    auto layerPicture = picture(win, layer, std::exchange(kept_->spareLayer, nullptr), checks);
    static const char bilinear[] = "bilinear";
    checks.add(xcb_render_set_picture_filter_checked(c_, layerPicture->id, sizeof bilinear - 1, bilinear, 0,
                                                     nullptr));
    const uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    auto fade = newPicture(win, 8, formats_->a8, 1, 1, XCB_RENDER_CP_REPEAT, &repeat, checks);
    const xcb_render_picture_t windowPicture = xcb_generate_id(c_);
    bool windowPictureMade = false;
    checks.add(xcb_render_create_picture_checked(c_, windowPicture, win, windowFormat, 0, nullptr),
               &windowPictureMade);
    const bool done = checks.allDone();
    for (const Checks::Gc& gc : checks.gcs)
        if (gc.made)
            quietly(c_, xcb_free_gc_checked(c_, gc.id));
    if (!done) {
        if (windowPictureMade)
            quietly(c_, xcb_render_free_picture_checked(c_, windowPicture));
        forgetKept();
        xcb_flush(c_);
        return nullptr;
    }
    return std::make_unique<RenderFrames>(c_, windowPicture, std::move(basePicture), std::move(layerPicture),
                                          std::move(fade), kept_, x, y);
}

} // namespace ovrik::x11
