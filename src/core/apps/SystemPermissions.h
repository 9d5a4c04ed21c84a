/*
 * Answers each permission question by asking the platform's accessibility service directly on
 * every call, so nothing is cached here and a grant made or taken back in the system shows up at
 * the next poll. The switches go from the Permission enum to the service's trust check, its prompt
 * and its settings page.
 */
#pragma once

#include "core/apps/Permissions.h"
#include "platform/Accessibility.h"

#include <memory>

namespace ovrik {

class SystemPermissions : public Permissions {
public:
    explicit SystemPermissions(std::shared_ptr<platform::Accessibility> accessibility)
        : accessibility_(std::move(accessibility)) {}

    bool isGranted(Permission permission) override {
        switch (permission) {
        case Permission::accessibility:
            return accessibility_->isProcessTrusted();
        }
        // Reached only for a value outside the enumerators; it counts as not granted, so
        // allGranted then reports false.
        return false;
    }
    void request(Permission permission) override {
        switch (permission) {
        case Permission::accessibility:
            accessibility_->promptForAccessibility();
            break;
        }
    }
    void openSettings(Permission permission) override {
        switch (permission) {
        case Permission::accessibility:
            accessibility_->openTrustSettings();
            break;
        }
    }

private:
    std::shared_ptr<platform::Accessibility> accessibility_;
};

} // namespace ovrik
