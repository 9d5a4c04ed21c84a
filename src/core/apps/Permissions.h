#pragma once

#include "core/apps/Permission.h"

namespace ovrik {

// The grants as the shell polls and requests them. Main thread. The grant lives in the system
// and may change at any moment, so callers ask again rather than keep an answer.
class Permissions {
public:
    virtual ~Permissions() = default;
    virtual bool isGranted(Permission permission) = 0;
    // Asks the system for the permission (its prompt); returns at once.
    virtual void request(Permission permission) = 0;
    // Opens the place where the user grants the permission.
    virtual void openSettings(Permission permission) = 0;

    bool allGranted() {
        for (Permission p : PermissionInfo::allCases)
            if (!isGranted(p))
                return false;
        return true;
    }
};

} // namespace ovrik
