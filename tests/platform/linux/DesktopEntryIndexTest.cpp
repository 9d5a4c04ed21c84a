/*
 * Tests DesktopEntryIndex. It covers value unescaping, splitting an Exec line into arguments the
 * way GLib does, refusing lines that only a shell could run, filling in %c, %k and %i, entry
 * parsing with localized names, the XDG data-folder list, and the index itself: folder precedence,
 * subfolder ids, live changes, the size limit and window-class lookup. kGlibRuns is shared by two
 * tests. One checks parseEntry against it; the other replays the same lines through `gio launch`
 * with a recorder script for every program they name, tying the table to GLib's actual behaviour
 * wherever gio is installed.
 */
#include "platform/linux/DesktopEntryIndex.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using ovrik::linux_::DesktopEntryIndex;
using ovrik::platform::InstalledApplication;
using Args = std::vector<std::string>;

namespace {

// Binary mode keeps the bytes exactly as given; missing folders are created first.
void writeFile(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// A minimal application entry whose Exec is the name plus %U. The tests built on it check only
// names and ids; extra keys go after Exec.
std::string entry(const std::string& name, const std::string& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + " %U\n" + extra;
}

// Reduces an optional application to its name, so whole cases compare as optional strings.
std::optional<std::string> nameOf(const std::optional<InstalledApplication>& app) {
    if (!app)
        return std::nullopt;
    return app->name;
}

} // namespace

TEST(DesktopEntryValues, Unescape) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(a\sb)", "a b"},           {R"(one\ntwo)", "one\ntwo"},
        {R"(t\tr\r)", "t\tr\r"},      {R"(back\\slash)", R"(back\slash)"},
        {R"(\q kept)", R"(\q kept)"}, {R"(trailing\)", "trailing"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DesktopEntryIndex::unescapeValue(in), out) << in;
}

namespace {

struct ExecCase {
    const char* what;
    // As written in the entry, its escapes and all.
    const char* line;
    // What GLib runs for it (`gio launch`, GLib 2.74), for an entry named "My App" with the
    // icon "my-icon".
    Args argv;
};

// Exec lines of real entries, and the odd corners of the rules, with what GNOME runs for each.
const ExecCase kGlibRuns[] = {
    {"Wine",
     R"(env WINEPREFIX="/home/u/.wine" wine C:\\\\windows\\\\command\\\\start.exe /Unix /home/u/.wine/dosdevices/c:/users/Public/Desktop/Notepad++.lnk)",
     {"env", "WINEPREFIX=/home/u/.wine", "wine", R"(C:\windows\command\start.exe)", "/Unix",
      "/home/u/.wine/dosdevices/c:/users/Public/Desktop/Notepad++.lnk"}},
    {"Wine, a space escaped",
     R"(env WINEPREFIX="/home/u/.wine" wine C:\\\\ProgramData\\\\Microsoft\\\\Windows\\\\Start\\ Menu\\\\Programs\\\\Foo\\\\Foo.lnk)",
     {"env", "WINEPREFIX=/home/u/.wine", "wine",
      R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Foo\Foo.lnk)"}},
    {"a shell the entry runs itself",
     R"(sh -c 'echo "$HOME" > /tmp/x; exec app')",
     {"sh", "-c", R"(echo "$HOME" > /tmp/x; exec app)"}},
    {"a shell, double quotes",
     R"(sh -c "exec app \\"\\$@\\"" dummy %F)",
     {"sh", "-c", R"(exec app "$@")", "dummy"}},
    {"single quotes", "app 'single quoted arg'", {"app", "single quoted arg"}},
    {"a space escaped", R"(app a\ b)", {"app", "a b"}},
    {"a space escaped by the rules", R"(app a\\ b)", {"app", "a b"}},
    {"no tilde expansion", "~/bin/tool --flag", {"~/bin/tool", "--flag"}},
    {"no glob", "app --opt=a*b", {"app", "--opt=a*b"}},
    {"a comment", "app one #two", {"app", "one"}},
    {"no expansion at all",
     "app $HOME ~ * ? [a] {b,c} (d)",
     {"app", "$HOME", "~", "*", "?", "[a]", "{b,c}", "(d)"}},
    {"a quoted program", R"("My App/app" --flag %F)", {"My App/app", "--flag"}},
    {"Flatpak",
     "flatpak run --branch=stable --arch=x86_64 --command=firefox --file-forwarding org.mozilla.firefox @@u "
     "%u @@",
     {"flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=firefox", "--file-forwarding",
      "org.mozilla.firefox", "@@u", "@@"}},
    {"Snap",
     "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/firefox_firefox.desktop "
     "/snap/bin/firefox %u",
     {"env", "BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/firefox_firefox.desktop",
      "/snap/bin/firefox"}},
    {"an address", "steam steam://rungameid/570", {"steam", "steam://rungameid/570"}},
    {"file codes", "libreoffice --writer %U", {"libreoffice", "--writer"}},
    {"a file code within a word", "app --file=%f next", {"app", "--file=", "next"}},
    {"a quoted file code", R"(app "%u")", {"app", ""}},
    {"percent signs", "app 100%% end%", {"app", "100%", "end%"}},
    {"name and icon", "app --class %c %i", {"app", "--class", "My App", "--icon", "my-icon"}},
    // Field codes are replaced by quoted words before the line is split, wherever they stand.
    {"field codes where none belong",
     R"(app "%c" x%cy %i%i)",
     {"app", "'My App'", "xMy Appy", "--icon", "my-icon--icon", "my-icon"}},
    {"backslashes in quotes", R"(app "a\\\\b" 'c\\d' "\\$x")", {"app", R"(a\b)", R"(c\d)", "$x"}},
    {"a backslash escaped", R"(app a\\\\ b)", {"app", R"(a\)", "b"}},
    {"a comment only after a space", R"(app\tx\t#y a#b)", {"app", "x", "#y", "a#b"}},
    {"a line continued", R"(app x\\\n#y\nz "a\\\nb")", {"app", "xz", "a\nb"}},
    {"empty words", R"(app "" '')", {"app", "", ""}},
};

// why is the exact text expected in execProblem.
struct RefusedCase {
    const char* line;
    std::string why;
    // GLib starts nothing for it either; the rest it would run with the characters as text.
    bool glibRefuses;
};

// A shell would give these a meaning, and no shell runs them here: they are not run at all.
const RefusedCase kRefused[] = {
    {R"(app "unbal)", "a quote that is never closed", true},
    {"app 'open", "a quote that is never closed", true},
    {R"(app "%c)", "a quote that is never closed", true},
    {R"(app a\\)", "a backslash at its end that escapes nothing", true},
    {"app a;b", "\u201c;\u201d outside quotes, which only a shell understands", false},
    {"app > /tmp/out", "\u201c>\u201d outside quotes, which only a shell understands", false},
    {"app < in", "\u201c<\u201d outside quotes, which only a shell understands", false},
    {"app | grep x", "\u201c|\u201d outside quotes, which only a shell understands", false},
    {"app && other", "\u201c&\u201d outside quotes, which only a shell understands", false},
    {"app `id`", "\u201c`\u201d outside quotes, which only a shell understands", false},
    {"app $(touch x)", "\u201c$(\u201d outside quotes, which only a shell understands", false},
    {"app --at=$(date)", "\u201c$(\u201d outside quotes, which only a shell understands", false},
};

// Wraps the line in an entry named "My App" with the icon "my-icon", which the %c and %i rows of
// the table rely on. The locale is empty and the id is "app"; location is what %k becomes.
std::optional<InstalledApplication> execEntry(const std::string& line, const std::string& location = "") {
    return DesktopEntryIndex::parseEntry(
        "[Desktop Entry]\nType=Application\nName=My App\nIcon=my-icon\nExec=" + line + "\n", "app", location,
        "");
}

// Searches PATH like a shell and returns the first executable match, skipping empty PATH items. No
// PATH, or no match, gives an empty string.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

// Runs `gio launch` on an entry with `line`, started in `dir`, where every program the lines name
// is a recorder: the program (by its file name) and arguments it was started with, or nullopt
// when gio started nothing.
std::optional<Args> gioLaunch(const std::string& gio, const std::string& dir, const std::string& line,
                              int row) {
    // File names carry the row number, so one row's output can never be read as another's.
    const std::string entry = dir + "/row" + std::to_string(row) + ".desktop";
    const std::string out = dir + "/row" + std::to_string(row) + ".out";
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=My App\nIcon=my-icon\nExec=" + line + "\n");
    // The recorder folder comes first in PATH, so the names gio runs resolve to recorders before
    // /usr/bin. DBUS_SESSION_BUS_ADDRESS points at an address gio cannot connect to, and LANG=C
    // fixes the locale.
    const std::string env[] = {"PATH=" + dir + "/bin:/usr/bin:/bin", "HOME=" + dir, "DUMP_OUT=" + out,
                               "DBUS_SESSION_BUS_ADDRESS=disabled:", "LANG=C"};
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string verb = "launch";
    char* argv[] = {const_cast<char*>(gio.c_str()), const_cast<char*>(verb.c_str()),
                    const_cast<char*>(entry.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // gio's own output is discarded to keep test output quiet.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Running in dir lets relative program paths such as "~/bin/tool" and "My App/app" resolve to
    // the recorders placed under dir. addchdir_np is a glibc extension.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, gio.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    // Retries only when interrupted by a signal.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed or signalled gio counts as nothing started; that is how refusals show up.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // gio returns once it has started the program; the recorder writes when it runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out, std::ios::binary);
    Args got;
    // The recorder ends every word with NUL, so arguments that themselves contain spaces or
    // newlines come back intact.
    for (std::string word; std::getline(in, word, '\0');)
        got.push_back(word);
    return got;
}

} // namespace

TEST(DesktopEntryValues, ExecIsSplitAsGlibSplitsIt) {
    // Every row must parse with no problem recorded and give exactly the argument list GLib runs.
    for (const auto& c : kGlibRuns) {
        const auto app = execEntry(c.line);
        ASSERT_TRUE(app.has_value()) << c.what;
        EXPECT_EQ(app->execProblem, "") << c.what;
        EXPECT_EQ(app->exec, c.argv) << c.what << ": " << c.line;
    }
    // %k is the entry's file, one word however many spaces it holds: GLib fills it in for the
    // entries of the desktop (gio launch loads an entry without its file, and leaves it empty).
    EXPECT_EQ(execEntry(R"(app %k "%k")", "/apps/my app.desktop")->exec,
              (Args{"app", "/apps/my app.desktop", "'/apps/my app.desktop'"}));
    // Without a location, %k disappears entirely.
    EXPECT_EQ(execEntry("app %k")->exec, Args{"app"});
    // Nothing to run is no refusal: the launch says the entry names no program.
    for (const char* nothing : {"", "  ", "%U", "#app x"}) {
        EXPECT_EQ(execEntry(nothing)->exec, Args{}) << nothing;
        EXPECT_EQ(execEntry(nothing)->execProblem, "") << nothing;
    }
}

// Such an entry is still an application, listed and named, with nothing to run and the reason.
TEST(DesktopEntryValues, ExecThatOnlyAShellCouldRunIsRefusedWithTheReason) {
    for (const auto& c : kRefused) {
        // Parsing still yields the application with its name, but with an empty exec and the
        // reason in execProblem.
        const auto app = execEntry(c.line);
        ASSERT_TRUE(app.has_value()) << c.line;
        EXPECT_EQ(app->name, "My App");
        EXPECT_EQ(app->exec, Args{}) << c.line;
        EXPECT_EQ(app->execProblem, c.why) << c.line;
    }
    // Within quotes, or escaped, they are text like any other.
    EXPECT_EQ(execEntry(R"x(app "a;b|c&d<e>f" '`id` $(x)' a\;b "$(date)")x")->exec,
              (Args{"app", "a;b|c&d<e>f", "`id` $(x)", "a;b", "$(date)"}));
}

// The table above against GLib itself, where it is installed.
TEST(DesktopEntryValues, ExecRunsWhatGioLaunchRuns) {
    const std::string gio = findProgram("gio");
    if (gio.empty())
        GTEST_SKIP() << "gio is not installed";
    ovrik::test::TempHome home;
    const std::string dir = home.file("gio");
    const std::string recorder =
        "#!/bin/sh\n"
        "{ printf '%s\\0' \"${0##*/}\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } "
        "> \"$DUMP_OUT.part\" && mv \"$DUMP_OUT.part\" \"$DUMP_OUT\"\n";
    // One recorder for each program the table names. "~/bin/tool" and "My App/app" are relative to
    // dir, which is gio's working directory.
    for (const char* program : {"bin/app", "bin/env", "bin/sh", "bin/flatpak", "bin/steam", "bin/libreoffice",
                                "~/bin/tool", "My App/app"}) {
        writeFile(dir + "/" + program, recorder);
        std::filesystem::permissions(dir + "/" + program, std::filesystem::perms::owner_all);
    }
    int row = 0;
    for (const auto& c : kGlibRuns) {
        Args expected = c.argv;
        // The recorder keeps only the file name of $0, so the expected program is cut down the
        // same way, e.g. "/snap/bin/firefox" becomes "firefox".
        expected[0] = std::filesystem::path(expected[0]).filename().string();
        EXPECT_EQ(gioLaunch(gio, dir, c.line, ++row), expected) << c.what << ": " << c.line;
    }
    // Only lines that GLib refuses too are checked here; gio would run the others, with their
    // characters as text.
    for (const auto& c : kRefused) {
        if (c.glibRefuses) {
            EXPECT_EQ(gioLaunch(gio, dir, c.line, ++row), std::nullopt) << c.line;
        }
    }
}

// %c and %k stand for the entry's name and file, each one argument whatever spaces it holds;
// %i is two arguments when there is an icon.
TEST(DesktopEntryValues, ExecFieldCodesForTheEntryAreFilledIn) {
    // The fields are the name, the entry's location and the icon, in that order.
    const DesktopEntryIndex::ExecFields fields{"Text Editor", "/usr/share/applications/my editor.desktop",
                                               "accessories-text-editor"};
    // %c and %k each give one word, spaces and all. %i gives "--icon" followed by the icon. %U and
    // %f vanish, and %%c is the literal text "%c".
    const std::pair<const char*, Args> cases[] = {
        {"editor --name %c --entry %k %U",
         {"editor", "--name", "Text Editor", "--entry", "/usr/share/applications/my editor.desktop"}},
        {"editor --title=%c", {"editor", "--title=Text Editor"}},
        {"editor %i %f", {"editor", "--icon", "accessories-text-editor"}},
        {"editor %%c", {"editor", "%c"}},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DesktopEntryIndex::splitExec(in, fields), out) << in;
    // A name with quotes and shell characters in it is still one word, as it is.
    EXPECT_EQ(DesktopEntryIndex::splitExec("editor %c", {"Bob's \"$(x)\"; `y`", "", ""}),
              (Args{"editor", "Bob's \"$(x)\"; `y`"}));
    // Without a location or an icon they go, like the file codes.
    EXPECT_EQ(DesktopEntryIndex::splitExec("editor %k %i", {"Text Editor", "", ""}), Args{"editor"});
    // With locale de_DE.UTF-8, %c takes Name[de], not Name. %k takes the location passed here, and
    // Path and Terminal are carried over unchanged.
    const auto app = DesktopEntryIndex::parseEntry(
        "[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\nIcon=ed\n"
        "Exec=editor --class %c %k %i\nPath=/srv/work\nTerminal=true\n",
        "editor.desktop", "/x/editor.desktop", "de_DE.UTF-8");
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->exec, (Args{"editor", "--class", "Texteditor", "/x/editor.desktop", "--icon", "ed"}));
    EXPECT_EQ(app->workingDirectory, "/srv/work");
    EXPECT_TRUE(app->terminal);
}

TEST(DesktopEntryValues, ParseEntry) {
    struct Case {
        const char* what;
        std::string text;
        std::string locale;
        std::optional<std::string> name;
    };
    // Locale matching tries the country first: de_AT picks Name[de_AT] over Name[de], and
    // sr_RS.UTF-8@latin picks Name[sr@latin]. The C locale ignores Name[C], and with no match the
    // plain Name is used. A missing Type=Application, a missing Name, or no [Desktop Entry] group
    // gives nullopt. Spaces around keys and values are trimmed, and comments and other groups are
    // skipped.
    const Case cases[] = {
        {"plain", entry("Mail"), "", "Mail"},
        {"not an application", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n", "",
         std::nullopt},
        {"no type", "[Desktop Entry]\nName=Mail\n", "", std::nullopt},
        {"no name", "[Desktop Entry]\nType=Application\nExec=mail\n", "", std::nullopt},
        {"no main group", "[Desktop Action new]\nType=Application\nName=New\n", "", std::nullopt},
        {"other groups ignored",
         "# c\n[Desktop Entry]\n Type = Application \nName = Files\n[Desktop Action new]\nName=New\n", "",
         "Files"},
        {"escapes", entry(R"(Two\sWords)"), "", "Two Words"},
        {"language", entry("Mail", "Name[de]=Post\n"), "de_DE.UTF-8", "Post"},
        {"country first", entry("Mail", "Name[de]=Post\nName[de_AT]=Postfach\n"), "de_AT.UTF-8", "Postfach"},
        {"modifier", entry("Mail", "Name[sr]=Posta\nName[sr@latin]=Pošta\n"), "sr_RS.UTF-8@latin", "Pošta"},
        {"no translation", entry("Mail", "Name[fr]=Courrier\n"), "de_DE.UTF-8", "Mail"},
        {"C locale", entry("Mail", "Name[C]=Other\n"), "C", "Mail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(DesktopEntryIndex::parseEntry(c.text, "id", "/x/id.desktop", c.locale)), c.name)
            << c.what;

    // An absolute Icon becomes filePath with an empty themeName. The quoted program path loses its
    // quotes, and %F is dropped.
    auto app = DesktopEntryIndex::parseEntry(
        "[Desktop Entry]\nType=Application\nName=Term\nIcon=/opt/term/icon.png\nExec=\"/opt/term/bin/term\" "
        "--new %F\n"
        "StartupWMClass=Term-Main\nNoDisplay=true\nHidden=false\n",
        "org.example.Term", "/apps/org.example.Term.desktop", "");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleId, "org.example.Term");
    EXPECT_EQ(app->location, "/apps/org.example.Term.desktop");
    EXPECT_EQ(app->icon.filePath, "/opt/term/icon.png");
    EXPECT_EQ(app->icon.themeName, "");
    EXPECT_EQ(app->exec, (Args{"/opt/term/bin/term", "--new"}));
    EXPECT_EQ(app->startupWMClass, "Term-Main");
    EXPECT_TRUE(app->noDisplay);
    EXPECT_FALSE(app->hidden);
    // An icon name without a folder becomes themeName. A Hidden=true entry is still parsed, with
    // hidden set.
    EXPECT_EQ(DesktopEntryIndex::parseEntry(entry("X", "Icon=utilities-terminal\nHidden=true\n"), "x", "", "")
                  ->icon.themeName,
              "utilities-terminal");
    EXPECT_TRUE(DesktopEntryIndex::parseEntry(entry("X", "Hidden=true\n"), "x", "", "")->hidden);
}

// An absolute XDG_DATA_HOME is used, otherwise ~/.local/share. XDG_DATA_DIRS is split on ':', with
// relative and empty items dropped and a trailing slash removed. When it is unset or empty,
// /usr/local/share and /usr/share are used. "applications" is appended to each folder.
TEST(DesktopEntryIndex, DefaultFoldersFollowTheBaseDirectoryRules) {
    ovrik::test::TempHome home;
    struct Case {
        const char* dataHome; // nullptr: unset
        const char* dataDirs;
        std::vector<std::string> expected;
    };
    const std::string h = home.path();
    const Case cases[] = {
        {"/d/home", "/d/one:/d/two/", {"/d/home/applications", "/d/one/applications", "/d/two/applications"}},
        {nullptr,
         nullptr,
         {h + "/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {"relative",
         "",
         {h + "/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {"/d/home", "relative::/d/one", {"/d/home/applications", "/d/one/applications"}},
    };
    // The case with "relative::/d/one" keeps only /d/one and does not fall back to the defaults
    // once items have been dropped.
    for (const auto& c : cases) {
        if (c.dataHome)
            setenv("XDG_DATA_HOME", c.dataHome, 1);
        else
            unsetenv("XDG_DATA_HOME");
        if (c.dataDirs)
            setenv("XDG_DATA_DIRS", c.dataDirs, 1);
        else
            unsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(DesktopEntryIndex::defaultApplicationDirs(), c.expected)
            << (c.dataDirs ? c.dataDirs : "(unset)");
    }
    unsetenv("XDG_DATA_DIRS");
}

// Members are built in declaration order, so home exists before the paths and the index that use
// it. user comes first in the list, so its entries take precedence over system.
struct IndexTest : testing::Test {
    ovrik::test::TempHome home;
    std::string user = home.file("share-user/applications");
    std::string system = home.file("share-system/applications");
    DesktopEntryIndex index{{user, system}, "en_GB.UTF-8"};
};

// Subfolders join the id with '-', so vendor/tools/calc.desktop is "vendor-tools-calc". Files not
// ending in .desktop and Type=Link entries are left out, and symlinked entries are followed. A
// bare file name such as "calc", a path, or an empty id finds nothing. The expected list of all()
// is in id order.
TEST_F(IndexTest, EarlierFoldersWinAndSubfoldersJoinTheId) {
    writeFile(system + "/org.example.Mail.desktop", entry("System Mail"));
    writeFile(user + "/org.example.Mail.desktop", entry("My Mail"));
    writeFile(system + "/vendor/tools/calc.desktop", entry("Calc"));
    writeFile(system + "/notes.txt", entry("Not an entry"));
    writeFile(system + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\n");
    writeFile(home.file("elsewhere/real.desktop"), entry("Linked"));
    std::filesystem::create_symlink(home.file("elsewhere/real.desktop"), system + "/linked.desktop");

    EXPECT_EQ(nameOf(index.application("org.example.Mail")), "My Mail");
    EXPECT_EQ(nameOf(index.application("vendor-tools-calc")), "Calc");
    EXPECT_EQ(nameOf(index.application("linked")), "Linked");
    EXPECT_EQ(index.application("vendor-tools-calc")->location, system + "/vendor/tools/calc.desktop");
    for (const char* missing : {"notes", "link", "calc", "../share-system/applications/link", ""})
        EXPECT_EQ(index.application(missing), std::nullopt) << missing;
    std::vector<std::string> ids;
    for (auto& app : index.all())
        ids.push_back(app.bundleId);
    EXPECT_EQ(ids, (std::vector<std::string>{"linked", "org.example.Mail", "vendor-tools-calc"}));
}

// Each lookup sees entries added, edited, moved or removed since the last one. Once the user
// override is moved away, the system entry shows through again.
TEST_F(IndexTest, ChangesInTheFoldersAreSeenByTheNextLookup) {
    // Neither folder exists yet.
    EXPECT_EQ(index.application("mail"), std::nullopt);
    writeFile(system + "/mail.desktop", entry("Mail"));
    EXPECT_EQ(nameOf(index.application("mail")), "Mail");
    writeFile(user + "/mail.desktop", entry("Mail Override"));
    EXPECT_EQ(nameOf(index.application("mail")), "Mail Override");
    writeFile(user + "/mail.desktop", entry("Mail Edited"));
    EXPECT_EQ(nameOf(index.application("mail")), "Mail Edited");
    writeFile(user + "/sub/new.desktop", entry("New"));
    EXPECT_EQ(nameOf(index.application("sub-new")), "New");
    std::filesystem::rename(user + "/mail.desktop", home.file("moved.desktop"));
    EXPECT_EQ(nameOf(index.application("mail")), "Mail");
    std::filesystem::remove(system + "/mail.desktop");
    EXPECT_EQ(index.application("mail"), std::nullopt);
}

TEST_F(IndexTest, AnEntryLargerThanAnyRealOneIsSkipped) {
    // atLimit grows by padding lines while they still fit, then newlines bring it to exactly
    // kMaxEntryBytes. huge ends up more than four times the limit.
    const std::string padding = "# " + std::string(1000, 'x') + "\n";
    std::string atLimit = entry("At Limit");
    while (atLimit.size() + padding.size() <= DesktopEntryIndex::kMaxEntryBytes)
        atLimit += padding;
    atLimit += std::string(DesktopEntryIndex::kMaxEntryBytes - atLimit.size(), '\n');
    std::string huge = entry("Huge");
    while (huge.size() <= 4 * DesktopEntryIndex::kMaxEntryBytes)
        huge += padding;
    writeFile(user + "/at-limit.desktop", atLimit);
    writeFile(user + "/huge.desktop", huge);
    writeFile(system + "/huge.desktop", entry("Huge From The System"));
    EXPECT_EQ(nameOf(index.application("at-limit")), "At Limit");
    // The oversized user entry is skipped as a file, not as an id, so the system entry with the
    // same id is found instead.
    EXPECT_EQ(nameOf(index.application("huge")), "Huge From The System");
}

TEST_F(IndexTest, WindowClassMatchesStartupClassThenId) {
    writeFile(system + "/org.example.Term.desktop", entry("Term", "StartupWMClass=term-main\n"));
    writeFile(system + "/firefox.desktop", entry("Firefox"));
    writeFile(system + "/gimp.desktop", entry("GIMP"));
    writeFile(system + "/zzz.desktop", entry("Claims gimp", "StartupWMClass=gimp\n"));
    writeFile(system + "/gone.desktop", entry("Gone", "StartupWMClass=Gone\nHidden=true\n"));
    struct Case {
        const char* wmClass;
        const char* wmInstance;
        std::optional<std::string> id;
    };
    // A declared StartupWMClass wins over an id match: gimp.desktop's id fits "Gimp", yet zzz,
    // which declares gimp, is returned. Firefox shows that ids are matched regardless of case.
    // Hidden entries are never returned, and an empty class with an empty instance matches
    // nothing.
    const Case cases[] = {
        {"Term-main", "term-main", "org.example.Term"},
        {"org.example.Term", "x", "org.example.Term"},
        {"Firefox", "Navigator", "firefox"},
        {"Gimp", "gimp", "zzz"}, // a declared class beats an id that only matches
        {"Gone", "gone", std::nullopt},
        {"", "", std::nullopt},
        {"Unknown", "unknown", std::nullopt},
    };
    for (const auto& c : cases) {
        auto app = index.forWindowClass(c.wmClass, c.wmInstance);
        // Compares only the bundle ids, so a miss and an expected nullopt compare equal.
        EXPECT_EQ(app ? std::optional(app->bundleId) : std::nullopt, c.id) << c.wmClass;
    }
}
