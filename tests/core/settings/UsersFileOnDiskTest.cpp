// What users wrote survives whatever the settings window saves: the ways a configuration could be
// lost, played against the real file store in a temporary home. The folder watch is left out
// (the reload it would make is called where it would happen); everything else is the program's.
#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/config/SettingsStore.h"
#include "core/settings/ConfigFileBanner.h"
#include "core/settings/GeneralPresenter.h"
#include "core/support/Log.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimRuntime.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace ovrik {
namespace {

namespace fsys = std::filesystem;

// A directory watcher whose watches never fire and cancel nothing. Reloads are called by hand in
// the test instead.
struct NoWatch : platform::DirectoryWatcher {
    struct Watch : platform::DirectoryWatch {
        void cancel() override {}
    };
    std::unique_ptr<platform::DirectoryWatch> watch(const std::string&, std::function<void()>) override {
        return std::make_unique<Watch>();
    }
};

// A configuration as a user builds it: six chords and a custom theme.
Config usersOwn() {
    Config c;
    for (const char* name : {"Firefox", "Files", "Mail", "Music", "Notes", "Terminal"})
        c.applications[name] = {std::string("org.example.") + name, {"control", "option", {name[0]}}, true};
    c.options.appearance.themePreset = ThemePreset::custom;
    c.options.appearance.customThemeCode = "ctd2_example";
    return c;
}

// Reads the whole file as raw bytes, so byte-for-byte comparisons see every byte.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Valid JSON holding a configuration, padded with white space to `size` bytes.
std::string padded(const Config& config, std::size_t size) {
    std::string text = *ConfigCodec::encode(config);
    // Spaces go in two characters before the end of the encoded text. The count size − length
    // makes the result exactly size bytes.
    text.insert(text.size() - 2, size - text.size(), ' ');
    return text;
}

// One run of the program in its own temporary home. Members are built in order: home first,
// because file and folder use it. They are destroyed in reverse, so the presenter and store go
// before runtime and the temporary home.
struct Program {
    test::TempHome home;
    sim::SimRuntime runtime;
    std::shared_ptr<linux_::PosixFileSystem> files = std::make_shared<linux_::PosixFileSystem>();
    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<GeneralPresenter> general;
    std::string file = home.file(".config/ovrik/config.json");
    std::string folder = home.file(".config/ovrik");

    explicit Program(const std::string& fileAtStart) {
        // The log sink is global; the destructor clears it so no later test writes into this
        // capture.
        Log::setSink(log);
        // A fixed wall clock gives the .bak copy the timestamp the test expects in its name.
        runtime.setWallEpoch(std::chrono::sys_days{std::chrono::year{2025} / 5 / 4} + std::chrono::hours{14} +
                             std::chrono::minutes{30});
        fsys::create_directories(folder);
        // config.json is written before the store is made, so the store's first read sees
        // fileAtStart.
        std::ofstream(file, std::ios::binary) << fileAtStart;
        settings = std::make_shared<SettingsStore>(
            std::make_shared<FileConfigStore>(runtime, files, std::make_shared<NoWatch>()), files);
        SettingsServices services;
        services.settings = settings;
        // A plain pointer: runtime is a member that outlives general.
        services.runtime = &runtime;
        general = GeneralPresenter::create(services);
    }
    ~Program() { Log::setSink(nullptr); }

    // A hand edit, saved from an editor.
    void edit(const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }
    // A switch flipped in any pane.
    void toggle() { settings->optionBinding(&Options::alwaysShowSwitcher).set(true); }
    void import(const std::string& name, const std::string& content) {
        std::ofstream(home.file(name), std::ios::binary) << content;
        general->importFrom(home.file(name));
        // Work the import leaves queued on the runtime runs here, so its outcome is on disk and in
        // the footer when the test checks.
        runtime.runDue();
    }
    std::string banner() const {
        auto b = ConfigFileBanner::current(*settings);
        // An empty string means no banner is shown.
        return b ? b->title : std::string();
    }
    std::vector<std::string> copies() const {
        std::vector<std::string> out;
        // Every entry in the folder except config.json counts as a copy, sorted so the comparison
        // does not depend on directory order.
        for (const auto& e : fsys::directory_iterator(folder))
            if (e.path().filename() != "config.json")
                out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(UsersFileOnDisk, SurvivesEverySaveWithTheRightMessage) {
    const std::string own = *ConfigCodec::encode(usersOwn());
    // The one backup name every case that keeps a copy must produce; it is relative to the
    // temporary home.
    const std::string copy = ".config/ovrik/config.json.20250504T143000Z.bak";
    const std::string keptNote = "Your config.json was kept as \u201cconfig.json.20250504T143000Z.bak\u201d";
    // A new entry half typed: the comma after it is missing.
    std::string brokenEdit = own;
    // The inserted entry ends without a comma before "Files", so the file stops being valid JSON.
    brokenEdit.insert(brokenEdit.find("\"Files\""),
                      "\"Editor\": {\"bundle-id\": \"org.example.Editor\"}\n    ");

    struct Case {
        const char* what;
        std::string fileAtStart;
        // The user's steps; returns what the window said before anything was saved.
        std::function<std::string(Program&)> act;
        std::string before;
        // The bytes that must survive, and where: in config.json, or in the one copy beside it.
        std::string survivor;
        bool inCopy;
        std::string after;   // the note above the panes, or the Backup card's footer for an import
        std::string logLine; // one line of the log
    };
    const std::string wrongType = R"({"applications": {
        "Firefox": {"bundle-id": "firefox", "shortcut": ["control", "option", "f"], "enabled": "yes"},
        "Mail": {"bundle-id": "org.example.Mail", "shortcut": ["control", "option", "m"]}}})";
    // With hot reload off, the hand edit below is never read back, so the store's view is older
    // than the file.
    const std::string hotReloadOff = R"({"options": {"hot-reload-config": false}})";
    std::string handAdded = hotReloadOff;
    // Inserted just before the final closing brace.
    handAdded.insert(handAdded.size() - 1,
                     R"(, "spaces": [{"position": 2, "shortcut": ["control", "option", "2"]}])");
    // Sizes in bytes, reported in MiB: 6,000,000 / 1,048,576 ≈ 5.7, 59,000,000 gives ≈ 56.3, and
    // 11,800,000 gives ≈ 11.3. All are above the 4 MiB limit.
    const std::string oversizedAtStart = padded(usersOwn(), 6'000'000);
    const std::string fiftyNineMB = padded(usersOwn(), 59'000'000);
    const std::string settingsOf11_8MB = padded(usersOwn(), 11'800'000);
    // Valid JSON with none of the configuration's sections. Importing it still replaces the user's
    // file with defaults, so that file must be kept.
    const std::string packageJson = R"({"name": "tool", "version": "1.0.0", "dependencies": {}})";

    const Case cases[] = {
        {"an unparsable hand edit, then a toggle", own,
         [&](Program& p) {
             p.edit(brokenEdit);
             p.settings->reload(); // the folder watch's reading
             const std::string before = p.banner();
             p.toggle();
             return before;
         },
         "config.json can't be used: it isn't valid JSON at line 4, column 5", brokenEdit, true, keptNote,
         "before saving over it: it could not be read"},
        {"an entry of the wrong type, then a save", wrongType,
         [&](Program& p) {
             const std::string before = p.banner();
             p.toggle();
             return before;
         },
         "Ovrik couldn't use one part of config.json", wrongType, true, keptNote,
         "left out applications entry \u201cFirefox\u201d: \"enabled\" must be true or false, found the text "
         "\"yes\""},
        {"hot reload off, a binding added by hand, then a toggle", hotReloadOff,
         [&](Program& p) {
             p.edit(handAdded);
             const std::string before = p.banner();
             p.toggle();
             return before;
         },
         "", handAdded, true, keptNote, "before saving over it: it changed since Ovrik last read it"},
        {"importing a 59 MB file", own,
         [&](Program& p) {
             const std::string before = p.banner();
             p.import("huge.json", fiftyNineMB);
             return before;
         },
         "", own, false,
         "\u201chuge.json\u201d is 56.3 MiB, larger than any Ovrik settings file (at most 4 MiB). Nothing "
         "was "
         "imported.",
         "not importing settings from " + std::string("HOME/huge.json") + ": it is over the size limit"},
        {"a file over 4 MiB at start, then Enable", oversizedAtStart,
         [&](Program& p) {
             const std::string before = p.banner();
             p.settings->update([](Config& c) { c.options.launchAtLogin = true; });
             return before;
         },
         "config.json can't be used: it is 5.7 MiB, over the 4 MiB limit", oversizedAtStart, true, keptNote,
         "before saving over it: it is over the size limit"},
        {"importing another tool's package.json", own,
         [&](Program& p) {
             const std::string before = p.banner();
             p.import("package.json", packageJson);
             return before;
         },
         "", own, true, keptNote,
         "HOME/package.json has none of the sections; importing it sets every setting to its default"},
        {"importing {}", own,
         [&](Program& p) {
             const std::string before = p.banner();
             p.import("empty.json", "{}");
             return before;
         },
         "", own, true, keptNote, "before saving over it: imported settings replace it"},
        {"importing an 11.8 MB settings file", own,
         [&](Program& p) {
             const std::string before = p.banner();
             p.import("ovrik-settings.json", settingsOf11_8MB);
             return before;
         },
         "", own, false,
         "\u201covrik-settings.json\u201d is 11.3 MiB, larger than any Ovrik settings file (at most 4 MiB). "
         "Nothing was imported.",
         "not importing settings from HOME/ovrik-settings.json: it is over the size limit"},
        {"importing a backup over the user's own configuration", own,
         [&](Program& p) {
             const std::string before = p.banner();
             p.import("ovrik-settings.json", R"({"options": {"launch-at-login": true}})");
             return before;
         },
         "", own, true, keptNote, "before saving over it: imported settings replace it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program p(c.fileAtStart);
        // The banner text is taken inside act, before any save, and compared with the expected
        // before text.
        EXPECT_EQ(c.act(p), c.before);

        const std::vector<std::string> copies = p.copies();
        if (c.inCopy) {
            // Exactly one copy, with the expected name, so a save never leaves two backups or
            // none.
            ASSERT_EQ(copies, std::vector<std::string>{p.home.file(copy)});
            EXPECT_TRUE(readFile(copies[0]) == c.survivor) << "the copy differs from what the user wrote";
            // The file now in place must decode, which shows the program's own save replaced it.
            EXPECT_TRUE(ConfigCodec::decode(readFile(p.file)).has_value())
                << "config.json is not the program's";
            EXPECT_EQ(p.banner(), c.after);
        } else {
            EXPECT_TRUE(copies.empty());
            // Where nothing may be saved, config.json must stay byte-for-byte what it was and no
            // copy may appear. The result is told in the Backup card's footer instead.
            EXPECT_TRUE(readFile(p.file) == c.survivor) << "config.json was changed";
            EXPECT_EQ(p.general->backupFooter().text, c.after);
        }
        std::string logLine = c.logLine;
        // Log lines hold the real temporary home path, so only the first "HOME" in the expected
        // text is swapped for it.
        if (auto at = logLine.find("HOME"); at != std::string::npos)
            logLine.replace(at, 4, p.home.path());
        // Only lines logged under "config" are searched, and any one containing the expected text
        // passes.
        const auto lines = p.log->messages("config");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(logLine) != std::string::npos; }))
            << "no log line with: " << logLine;
        if (c.inCopy) {
            // With a copy, some line must also name both the file and its copy, with the reason
            // following the fixed prefix.
            const std::string kept =
                "kept " + p.file + " as " + p.home.file(copy) + " before saving over it: ";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.starts_with(kept);
            })) << "no log line names the copy";
        }
    }
}

} // namespace
} // namespace ovrik
