#pragma once

#include "platform/x11/XcbReply.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace ovrik::x11 {

// Owns one GetProperty reply and reads it as 32-bit values or as text.
struct PropertyReply {
    XcbReply<xcb_get_property_reply_t> p;
    PropertyReply(xcb_get_property_reply_t* reply) : p(reply) {}

    std::vector<uint32_t> cardinals() const {
        if (!p || p->format != 32)
            return {};
        auto* v = static_cast<uint32_t*>(xcb_get_property_value(p.get()));
        return {v, v + xcb_get_property_value_length(p.get()) / 4};
    }
    std::optional<std::string> text() const {
        if (!p || p->type == XCB_ATOM_NONE || p->format != 8)
            return std::nullopt;
        std::string s(static_cast<const char*>(xcb_get_property_value(p.get())),
                      static_cast<size_t>(xcb_get_property_value_length(p.get())));
        while (!s.empty() && s.back() == '\0')
            s.pop_back();
        return s;
    }
    // A plain WM_NAME (type STRING) is ISO 8859-1; anything else is taken as UTF-8.
    std::optional<std::string> title() const {
        auto t = text();
        if (!t || p->type != XCB_ATOM_STRING)
            return t;
        std::string out;
        for (unsigned char ch : *t) {
            if (ch < 0x80)
                out += static_cast<char>(ch);
            else {
                out += static_cast<char>(0xC0 | (ch >> 6));
                out += static_cast<char>(0x80 | (ch & 0x3F));
            }
        }
        return out;
    }
};

} // namespace ovrik::x11
