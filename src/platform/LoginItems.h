#pragma once

#include <expected>
#include <string>

namespace ovrik::platform {

enum class LoginItemStatus {
    notRegistered,
    enabled,
    // Registered, but not in effect until the user or a fresh registration puts it right.
    requiresApproval,
    // The program itself cannot be located, so it cannot be registered.
    notFound,
    // An entry the user made stands where ours would: it is theirs, so it is neither rewritten
    // nor removed.
    userEntry,
};

// The per-user registration that starts the program when the user logs in.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual LoginItemStatus status() const = 0;
    // On failure, a description of what went wrong.
    virtual std::expected<void, std::string> registerItem() = 0;
    virtual std::expected<void, std::string> unregisterItem() = 0;
};

} // namespace ovrik::platform
