#pragma once

#include <cstdint>
#include <memory>

namespace ovrik::platform {

// Frames of one of our windows composed by the display server from two pictures it was handed
// once: a base that replaces what the window shows, and a translucent layer blended over it,
// scaled about a point and faded. A motion that only places the same two pictures then costs a
// few small requests a frame, instead of drawing the window and sending all of its pixels.
// Main thread.
class ServerPictures {
public:
    // Premultiplied 32-bit ARGB pixels in the machine's byte order, in device pixels. Pixels
    // handed over again under the same non-zero `key` are the same: the server may keep them.
    struct Image {
        int width = 0;
        int height = 0;
        int bytesPerLine = 0;
        const uint8_t* pixels = nullptr;
        uint64_t key = 0;
    };

    // The two pictures as the server holds them for one window; dropping them frees them there.
    class Frames {
    public:
        virtual ~Frames() = default;
        // Replaces the window's pixels under the base with the base, then blends the layer over
        // it at `opacity` (0...1), scaled by `scale` about the point (`centreX`, `centreY`) of
        // the pictures, in device pixels. The layer's outermost two pixels on each side may be
        // left out: a layer keeps them clear.
        virtual void draw(double scale, double centreX, double centreY, double opacity) = 0;
    };

    virtual ~ServerPictures() = default;
    // Hands the server `base` and `layer` (the same size) to be drawn at (`x`, `y`) of `window`
    // (its native id). Null when the server cannot compose them there; the caller then draws its
    // frames itself.
    virtual std::unique_ptr<Frames> load(uint64_t window, int x, int y, const Image& base,
                                         const Image& layer) = 0;
};

} // namespace ovrik::platform
