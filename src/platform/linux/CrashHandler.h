#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ovrik::linux_ {

// A crash report as written by the handler and read back at a later start.
struct CrashReport {
    std::string release;
    std::string environment;
    int signal = 0;
    // Oldest first: "level category message".
    std::vector<std::string> breadcrumbs;
    // Innermost first: "module+0xoffset", the module by file name only.
    std::vector<std::string> frames;
    bool operator==(const CrashReport&) const = default;
};

// Records a fatal signal of this process as a small text file in a folder, for sending at a
// later start. Everything the handler writes is prepared beforehand: it only formats numbers,
// copies fixed buffers and calls write(2), so it is safe inside a signal handler. It never writes
// paths, user names or host names: modules appear by file name, the rest is the release, the
// environment, the recent breadcrumbs and the signal number. One handler per process.
class CrashHandler {
public:
    static constexpr int kBreadcrumbCapacity = 16;
    static constexpr int kMaxFrames = 48;

    // Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT; reports go to
    // `folder` (created when missing). False when the folder cannot be made. Installing again
    // replaces release, environment and folder.
    static bool install(const std::string& folder, const std::string& release,
                        const std::string& environment);
    // Restores the previous handlers; breadcrumbs are forgotten.
    static void uninstall();
    static bool isInstalled();
    // Main thread. Only the last kBreadcrumbCapacity are kept; long texts are cut.
    static void addBreadcrumb(const std::string& text);
    // Takes a fresh look at the loaded modules (the handler cannot read them itself).
    static void refreshModules();

    // The report files waiting in `folder`, oldest first.
    static std::vector<std::string> pendingReports(const std::string& folder);
    static std::optional<CrashReport> parse(const std::string& text);
};

} // namespace ovrik::linux_
