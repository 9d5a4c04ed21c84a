/*
 * Installs handlers for fatal signals that write a plain-text crash report into a folder, then let
 * the signal end the process as usual. install() prepares everything the handler reads beforehand:
 * the folder, a header with release and environment, and a table of executable mappings.
 * addBreadcrumb() fills a ring of recent one-line notes. At crash time handleSignal() builds the
 * report in fixed buffers from that prepared state. Later, pendingReports() lists the saved files
 * and parse() reads one back into a CrashReport.
 */
#include "platform/linux/CrashHandler.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ovrik::linux_ {

namespace {

// The report's first line; parse() rejects any text that does not start with it.
constexpr const char* kMagic = "ovrik-crash 1";
constexpr std::array<int, 5> kSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Breadcrumbs and similar texts are cut to 159 characters plus the terminator.
constexpr size_t kTextSize = 160;
// Executable mappings beyond this count are not recorded; their frames print as "?+" with the raw
// address.
constexpr size_t kMaxModules = 256;

// One executable mapping. fileOffset turns a program counter into an offset in the mapped file.
struct Module {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t fileOffset = 0;
    char name[96] = {};
};

// Everything the handler reads, prepared outside it.
struct HandlerState {
    char folder[512] = {};
    char header[512] = {};
    char breadcrumbs[CrashHandler::kBreadcrumbCapacity][kTextSize] = {};
    // Counts every breadcrumb ever added, not just the ones kept; slot = count % capacity.
    std::atomic<int> breadcrumbCount{0};
    Module modules[kMaxModules];
    std::atomic<size_t> moduleCount{0};
    // The actions in place before install(), restored by uninstall().
    struct sigaction previous[kSignals.size()] = {};
    bool installed = false;
};

HandlerState& state() {
    static HandlerState s;
    return s;
}

// Signal-safe helpers: fixed buffers, no allocation.
struct Out {
    // Output past 8192 bytes is silently dropped, so a long report is cut short rather than
    // failing.
    char buffer[8192];
    size_t used = 0;
    void put(const char* s) {
        while (*s && used < sizeof buffer)
            buffer[used++] = *s++;
    }
    // Digits are collected low to high and emitted in reverse: 0x1a2 yields "2a1" and prints
    // "0x1a2"; the do-while makes 0 print "0x0".
    void putHex(uintptr_t v) {
        char digits[2 * sizeof v];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        put("0x");
        while (n && used < sizeof buffer)
            buffer[used++] = digits[--n];
    }
    void putDecimal(unsigned long v) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (n && used < sizeof buffer)
            buffer[used++] = digits[--n];
    }
};

// Retries after partial writes; it stops on an error or a zero-byte write, leaving the file short.
void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void handleSignal(int signal, siginfo_t*, void*) {
    auto& s = state();
    Out out;
    out.put(s.header);
    out.put("signal ");
    out.putDecimal(static_cast<unsigned long>(signal));
    out.put("\n");
    const int count = s.breadcrumbCount.load();
    // Prints the last kBreadcrumbCapacity notes, oldest first: with count = capacity + 2, first is
    // 2, and the slots read are 2, then onward, wrapping to 0 and 1.
    const int first = std::max(0, count - CrashHandler::kBreadcrumbCapacity);
    for (int i = first; i < count; ++i) {
        out.put("breadcrumb ");
        out.put(s.breadcrumbs[i % CrashHandler::kBreadcrumbCapacity]);
        out.put("\n");
    }
    void* frames[CrashHandler::kMaxFrames];
    const int depth = ::backtrace(frames, CrashHandler::kMaxFrames);
    const size_t modules = s.moduleCount.load();
    for (int i = 0; i < depth; ++i) {
        const auto pc = reinterpret_cast<uintptr_t>(frames[i]);
        out.put("frame ");
        const Module* found = nullptr;
        for (size_t m = 0; m < modules; ++m)
            if (pc >= s.modules[m].start && pc < s.modules[m].end)
                found = &s.modules[m];
        // Example: pc 0x401234 in a mapping that starts at 0x401000 with file offset 0x1000 prints
        // as name+0x2234.
        if (found) {
            out.put(found->name);
            out.put("+");
            out.putHex(pc - found->start + found->fileOffset);
        } else {
            out.put("?+");
            out.putHex(pc);
        }
        out.put("\n");
    }

    char path[640];
    Out name;
    name.put(s.folder);
    name.put("/crash-");
    name.putDecimal(static_cast<unsigned long>(::time(nullptr)));
    name.put("-");
    name.putDecimal(static_cast<unsigned long>(::getpid()));
    name.put(".txt");
    // The path is cut to 639 characters.
    const size_t length = std::min(name.used, sizeof path - 1);
    std::memcpy(path, name.buffer, length);
    path[length] = '\0';
    // O_EXCL means a file with the same second and pid is never overwritten; the report is lost
    // instead.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, out.buffer, out.used);
        ::close(fd);
    }
    // Let the default action end the process with the same signal, as without a handler.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Cuts the text to size - 1 and turns line breaks into spaces, so each field stays on the single
// line that parse() expects.
void copyText(char* target, size_t size, const std::string& text) {
    size_t n = std::min(text.size(), size - 1);
    for (size_t i = 0; i < n; ++i)
        target[i] = (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
    target[n] = '\0';
}

// Creates each component with mode 0700 and accepts ones that already exist; the final stat fails
// if a non-directory is in the way.
bool makeFolder(const std::string& folder) {
    std::string partial;
    std::stringstream parts(folder);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty())
            continue;
        partial += "/" + part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool CrashHandler::install(const std::string& folder, const std::string& release,
                           const std::string& environment) {
    auto& s = state();
    // Rejects a folder that would not fit in the 512-byte buffer with its terminator.
    if (folder.empty() || folder.size() >= sizeof s.folder || !makeFolder(folder))
        return false;
    // The first backtrace() loads its unwinder; doing it here keeps the loading out of the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    refreshModules();
    copyText(s.folder, sizeof s.folder, folder);
    const std::string header =
        std::string(kMagic) + "\nrelease " + release + "\nenvironment " + environment + "\n";
    // The header is cut to 511 bytes when release or environment is long.
    std::snprintf(s.header, sizeof s.header, "%s", header.c_str());
    // A repeated install() refreshes the folder, header and modules but does not register the
    // handlers twice.
    if (s.installed)
        return true;
    struct sigaction action {};
    action.sa_sigaction = handleSignal;
    // SA_RESETHAND restores the default action on entry, so a second fault inside the handler ends
    // the process instead of recursing.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &s.previous[i]);
    s.installed = true;
    return true;
}

void CrashHandler::uninstall() {
    auto& s = state();
    if (!s.installed)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &s.previous[i], nullptr);
    s.installed = false;
    // Resetting the count discards the earlier breadcrumbs for any later install().
    s.breadcrumbCount.store(0);
}

bool CrashHandler::isInstalled() {
    return state().installed;
}

void CrashHandler::addBreadcrumb(const std::string& text) {
    auto& s = state();
    // The slot is written before the new count is stored, so the handler reads only slots that are
    // complete, as long as there is one writer at a time.
    const int index = s.breadcrumbCount.load();
    copyText(s.breadcrumbs[index % kBreadcrumbCapacity], kTextSize, text);
    s.breadcrumbCount.store(index + 1);
}

void CrashHandler::refreshModules() {
    auto& s = state();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    size_t count = 0;
    // Filled under a zero count so a crash meanwhile sees no half-written entry.
    s.moduleCount.store(0);
    // Each line reads "start-end perms offset dev inode path". Only executable mappings backed by
    // an absolute path are kept.
    while (count < kMaxModules && std::getline(maps, line)) {
        unsigned long start = 0, end = 0, offset = 0;
        char perms[8] = {};
        int pathStart = 0;
        // %n records where the path begins. A mapping with no path leaves pathStart at the line's
        // end, and the check below skips it.
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %lx %*s %*s %n", &start, &end, perms, &offset,
                        &pathStart) < 4)
            continue;
        if (perms[2] != 'x' || pathStart <= 0 || static_cast<size_t>(pathStart) >= line.size())
            continue;
        const std::string path = line.substr(static_cast<size_t>(pathStart));
        if (path.empty() || path[0] != '/')
            continue;
        Module& m = s.modules[count++];
        m.start = start;
        m.end = end;
        m.fileOffset = offset;
        // Only the file's base name is kept, cut to 95 characters.
        copyText(m.name, sizeof m.name, path.substr(path.rfind('/') + 1));
    }
    s.moduleCount.store(count);
}

// Returns full paths to crash-*.txt files, sorted by name. Timestamps with the same number of
// digits therefore come oldest first.
std::vector<std::string> CrashHandler::pendingReports(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("crash-", 0) == 0 && name.size() > 4 && name.ends_with(".txt"))
            files.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

// Each line after the magic is split at its first space into key and value. Unknown keys and lines
// without a space are skipped, and the last signal line wins. atoi turns a non-numeric signal into
// 0.
std::optional<CrashReport> CrashHandler::parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic)
        return std::nullopt;
    CrashReport report;
    bool sawSignal = false;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (key == "release")
            report.release = value;
        else if (key == "environment")
            report.environment = value;
        else if (key == "breadcrumb")
            report.breadcrumbs.push_back(value);
        else if (key == "frame")
            report.frames.push_back(value);
        else if (key == "signal") {
            report.signal = std::atoi(value.c_str());
            sawSignal = true;
        }
    }
    // A report with no signal line, such as one cut short before it, is rejected.
    if (!sawSignal)
        return std::nullopt;
    return report;
}

} // namespace ovrik::linux_
