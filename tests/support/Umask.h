#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace ovrik::test {

// Sets the process's umask, which a program started meanwhile inherits, for as long as it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

} // namespace ovrik::test
