#pragma once

#include "platform/x11/TextProperty.h"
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
    // The property's text decoded by its type: STRING is Latin-1, UTF8_STRING and COMPOUND_TEXT
    // are what they say, and any other type is taken as UTF-8. A character cut by the read
    // limit is dropped.
    std::optional<std::string> title(xcb_atom_t utf8String, xcb_atom_t compoundText) const {
        auto t = text();
        if (!t)
            return t;
        TextEncoding encoding = TextEncoding::other;
        if (p->type == XCB_ATOM_STRING)
            encoding = TextEncoding::latin1;
        else if (p->type == utf8String)
            encoding = TextEncoding::utf8;
        else if (p->type == compoundText)
            encoding = TextEncoding::compoundText;
        return decodeText(encoding, *t, p->bytes_after > 0);
    }
};

} // namespace ovrik::x11
