#pragma once

#include <functional>

namespace ovrik {

// A control's two-way connection to one value of the model: the getter reads the model at the
// moment it is called, the setter writes through the model's own edit path.
template <class T> struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

} // namespace ovrik
