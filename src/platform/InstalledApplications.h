#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ovrik::platform {

// An icon the views can resolve: a name in the icon theme, or a file.
struct IconRef {
    std::string themeName;
    std::string filePath;
    bool empty() const { return themeName.empty() && filePath.empty(); }
    bool operator==(const IconRef&) const = default;
};

// An installed application. On Linux the bundle identifier is the desktop-entry id (the entry's
// file name without ".desktop").
struct InstalledApplication {
    std::string bundleId;
    std::string name;
    std::string location; // the entry's file
    IconRef icon;
    std::vector<std::string> exec; // program and arguments, field codes filled in or removed
    std::string startupWMClass;
    bool noDisplay = false;
    bool hidden = false;
    std::string workingDirectory = {}; // Path: the folder to start it in; empty: any
    bool terminal = false;             // Terminal: it runs in a terminal emulator
    std::string execProblem = {};      // why Exec is no valid command line (exec is empty then)
    bool operator==(const InstalledApplication&) const = default;
};

// Lookup of installed applications by bundle identifier. An identifier is only ever a key into
// this index: never a path, never part of a command.
class InstalledApplications {
public:
    virtual ~InstalledApplications() = default;
    virtual std::optional<InstalledApplication> application(const std::string& bundleId) const = 0;
    virtual std::vector<InstalledApplication> all() const = 0;
    // The entry whose StartupWMClass, then id, matches a window's WM_CLASS class or instance.
    virtual std::optional<InstalledApplication> forWindowClass(const std::string& wmClass,
                                                               const std::string& wmInstance) const = 0;
};

} // namespace ovrik::platform
