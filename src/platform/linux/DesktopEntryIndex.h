#pragma once

#include "platform/InstalledApplications.h"

#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik::linux_ {

// The installed applications of the session: the desktop entries of the XDG data folders,
// keyed by desktop-file id. The folders are read once and read again on the first lookup after
// anything in them changed (inotify), so a lookup is normally one non-blocking read.
// Safe to use from any thread.
class DesktopEntryIndex : public platform::InstalledApplications {
public:
    // The folders and the locale of the session.
    DesktopEntryIndex();
    // `applicationDirs` in priority order (an id found in an earlier folder wins); `locale` in
    // the form lang_COUNTRY.ENCODING@MODIFIER, as LC_MESSAGES gives it.
    DesktopEntryIndex(std::vector<std::string> applicationDirs, std::string locale);
    ~DesktopEntryIndex() override;
    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;

    // Far more than any entry holds, every translation included. A larger file in the folders is
    // no entry: it is skipped unread, since every rescan reads each file again.
    static constexpr size_t kMaxEntryBytes = 1024 * 1024;

    // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications, with the defaults
    // of the base-directory rules for unset, empty or relative values.
    static std::vector<std::string> defaultApplicationDirs();
    // The locale that chooses message translations: LC_ALL, then LC_MESSAGES, then LANG.
    static std::string defaultLocale();

    std::optional<platform::InstalledApplication> application(const std::string& bundleId) const override;
    std::vector<platform::InstalledApplication> all() const override;
    // A deleted (Hidden) entry never claims a window.
    std::optional<platform::InstalledApplication>
    forWindowClass(const std::string& wmClass, const std::string& wmInstance) const override;

    // One entry's text; absent unless it describes an application with a name.
    static std::optional<platform::InstalledApplication> parseEntry(std::string_view text,
                                                                    const std::string& id,
                                                                    const std::string& location,
                                                                    const std::string& locale);
    // The escapes of string values: \s \n \t \r \\. Any other backslash stands for itself; one
    // at the very end stands for nothing.
    static std::string unescapeValue(std::string_view value);
    // What the field codes of an Exec value that do not name files stand for.
    struct ExecFields {
        std::string name;     // %c: the translated Name
        std::string location; // %k: the entry's file; empty when it has none
        std::string icon;     // %i: "--icon" and this, as two arguments, when not empty
    };
    // An unescaped Exec value as the program and arguments to run, read as GLib reads it, so
    // that an entry starts here as it starts on GNOME: first the field codes are replaced (%c,
    // %k and the icon of %i each quoted as one word, %% as %, the file and URL codes and the
    // deprecated ones by nothing, since no files are handed over), then the line is split into
    // words as a POSIX shell splits them, with single and double quotes, backslashes and
    // comments, and none of its expansions: ~, $HOME, * and the like are passed on as written.
    // Nothing is ever run through a shell, so an entry that counts on one would not do what it
    // says: a quote left open, a backslash that ends the line, and a ; | & < > ` or $( outside
    // quotes make it no command line; why, in words for the user, is the error then.
    static std::expected<std::vector<std::string>, std::string> splitExec(std::string_view exec,
                                                                          const ExecFields& fields = {});

private:
    void refreshIfChanged() const;
    bool changedSinceScan() const;
    void watchFolders() const;
    void scan() const;

    std::vector<std::string> dirs_;
    std::string locale_;
    mutable std::mutex mutex_;
    mutable bool scanned_ = false;
    mutable bool watching_ = false;
    mutable int inotify_ = -1;
    mutable std::map<std::string, platform::InstalledApplication> entries_;
};

} // namespace ovrik::linux_
