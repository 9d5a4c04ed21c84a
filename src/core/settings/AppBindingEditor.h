#pragma once

#include "core/config/ApplicationConfig.h"
#include "platform/InstalledApplications.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

class SettingsStore;
namespace platform {
class Workspace;
}

// The application binding an editor sheet works on. Edits change only this copy; nothing is
// stored before the sheet saves.
struct EditorContext {
    std::string name;
    std::string bundleId;
    std::vector<std::string> tokens;
    bool enabled = true;
    // The name the edited binding is stored under; absent for a new binding.
    std::optional<std::string> originalName;

    // The context of a stored binding.
    static EditorContext existing(const std::string& name, const ApplicationConfig& appConfig);
    bool operator==(const EditorContext&) const = default;
};

// What the application shortcut sheet shows and does for its context: the header texts, the
// running applications to pick from, the warnings, whether it may save, and the save itself.
class AppBindingEditor {
public:
    struct RunningApp {
        std::string name;
        std::string bundleId;
        bool operator==(const RunningApp&) const = default;
    };
    struct Warning {
        std::string text;
        bool blocking = false;
        bool operator==(const Warning&) const = default;
    };

    // `ownPid` is this program's: its own windows are no application to bind.
    AppBindingEditor(std::shared_ptr<SettingsStore> settings, std::shared_ptr<platform::Workspace> workspace,
                     std::shared_ptr<platform::InstalledApplications> installed, int32_t ownPid,
                     EditorContext context);

    EditorContext context;

    std::string title() const;
    std::string subtitle() const;
    std::string pickerLabel() const;

    // The regular running applications with an identifier and a name, by name (stable).
    std::vector<RunningApp> runningApps() const;
    // Takes the name and identifier of a running application; shortcut and switch stay.
    void choose(const RunningApp& app);
    // Takes the name and identifier of an installed application (its desktop entry).
    void choose(const platform::InstalledApplication& app);

    std::optional<std::string> shortcutConflict() const;
    std::optional<std::string> nameConflict() const;
    std::optional<std::string> systemShortcutWarning() const;
    // No installed application (desktop entry) and no running one has the identifier.
    bool unresolvedBundle() const;
    static constexpr const char* kUnresolvedWarning = "No desktop entry or running application has this id.";
    // The warnings present, in the order they are shown.
    std::vector<Warning> warnings() const;
    bool hasAnyWarning() const { return !warnings().empty(); }
    bool isValid() const;
    // Stores the binding under its trimmed name in one save, replacing the original entry.
    void save();

    // The chords the desktop itself commonly uses (the usual application commands and the
    // window manager's own), which a binding would take from every program.
    static const std::vector<std::vector<std::string>>& commonSystemShortcuts();
    // Spaces (every Unicode space separator) and tabs trimmed at both ends; line breaks stay.
    static std::string trimmedName(const std::string& text);

private:
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::InstalledApplications> installed_;
    int32_t ownPid_;
};

} // namespace ovrik
