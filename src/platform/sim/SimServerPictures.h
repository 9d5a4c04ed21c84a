#pragma once

#include "platform/ServerPictures.h"

#include <cstring>
#include <memory>
#include <vector>

namespace ovrik::sim {

// A display server that keeps a copy of the pictures it is handed and every frame asked of it,
// or that cannot compose frames at all, as a test says.
class SimServerPictures : public platform::ServerPictures {
public:
    struct Picture {
        int width = 0, height = 0;
        uint64_t key = 0;
        std::vector<uint8_t> pixels; // rows of width × 4 bytes
        bool operator==(const Picture&) const = default;
    };
    struct Load {
        uint64_t window;
        int x, y;
        Picture base, layer;
    };
    struct Draw {
        double scale, centreX, centreY, opacity;
    };
    std::vector<Load> loads;
    std::vector<Draw> draws;
    // How many loaded pictures were dropped.
    int released = 0;
    bool refuses = false;

    std::unique_ptr<Frames> load(uint64_t window, int x, int y, const Image& base,
                                 const Image& layer) override {
        loads.push_back({window, x, y, copy(base), copy(layer)});
        if (refuses)
            return nullptr;
        return std::make_unique<Recorded>(*this);
    }

private:
    static Picture copy(const Image& i) {
        Picture p{i.width, i.height, i.key, {}};
        const size_t row = static_cast<size_t>(i.width) * 4;
        p.pixels.resize(row * static_cast<size_t>(i.height));
        for (int y = 0; y < i.height; ++y)
            std::memcpy(p.pixels.data() + row * static_cast<size_t>(y),
                        i.pixels + static_cast<size_t>(i.bytesPerLine) * static_cast<size_t>(y), row);
        return p;
    }

    class Recorded : public Frames {
    public:
        explicit Recorded(SimServerPictures& server) : server_(server) {}
        ~Recorded() override { ++server_.released; }
        void draw(double scale, double centreX, double centreY, double opacity) override {
            server_.draws.push_back({scale, centreX, centreY, opacity});
        }

    private:
        SimServerPictures& server_;
    };
};

} // namespace ovrik::sim
