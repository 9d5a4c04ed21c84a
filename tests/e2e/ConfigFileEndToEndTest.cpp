// The program itself, as a user starts it, over a configuration file in a temporary HOME: a hand
// edit of the file left unparsable while the program runs, then a save from its settings window.
// Judged by the files on disk and by the window's pixels on the real screen (the grabs are kept in
// out/ for people to look at).
#include "core/config/ConfigCodec.h"
#include "e2e/SettingsWindowRig.h"
#include "e2e/XDesktop.h"
#include "platform/x11/XcbReply.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"
#include "ui/design/GradientSwitch.h"
#include "ui/settings/AppSwitcherBehaviorView.h"
#include "ui/settings/ConfigFileBannerView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace ovrik;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConfigFileEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovrik-config-e2e-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        home = pattern;
        fs::create_directories(folder());
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        if (program > 0) {
            ::kill(program, SIGTERM);
            ::waitpid(program, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    fs::path folder() const { return home / ".config/ovrik"; }
    fs::path file() const { return folder() / "config.json"; }

    // Runs the program with HOME and the XDG folders in the temporary folder. A second run hands
    // over to the first, which opens its settings window.
    pid_t runProgram(const fs::path& stderrFile = {}) {
        std::vector<std::string> env = test::XDesktop::environmentIn(home);
        std::vector<char*> envp;
        for (auto& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);
        std::string exe = OVRIK_BINARY_DIR "/src/ovrik";
        char* argv[] = {exe.data(), nullptr};
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!stderrFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    std::optional<xcb_window_t> settingsWindow() {
        for (xcb_window_t w : desk.clients())
            if (desk.title(w) == "Ovrik Settings" && desk.pidOf(w) == uint32_t(program))
                return w;
        return std::nullopt;
    }

    // What the window shows on the screen, read back from the root window.
    QImage grab(xcb_window_t w) {
        xcb_connection_t* c = desk.xcb();
        auto geometry = x11::xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        auto at = x11::xcbReply(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, desk.root(), 0, 0), nullptr));
        if (!geometry || !at)
            return {};
        origin = QPoint(at->dst_x, at->dst_y);
        auto r = x11::xcbReply(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, desk.root(), at->dst_x, at->dst_y,
                                              geometry->width, geometry->height, ~0u),
                                nullptr));
        const int size = geometry->width * geometry->height * 4;
        if (!r || r->depth != 24 || xcb_get_image_data_length(r.get()) != size)
            return {};
        return QImage(xcb_get_image_data(r.get()), geometry->width, geometry->height, geometry->width * 4,
                      QImage::Format_RGB32)
            .copy();
    }

    static void keep(const QImage& image, const QString& name) {
        const QString dir = QStringLiteral(OVRIK_SOURCE_DIR "/out");
        QDir().mkpath(dir);
        image.save(dir + "/" + name + ".png");
    }

    test::XDesktop desk;
    fs::path home;
    pid_t program = -1;
    QPoint origin; // of the last grab, on the screen
};

// The edge of the note above the panes: a row of one tint running across most of the column.
bool showsNoteEdge(const QImage& image, const std::function<bool(QColor)>& tint) {
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = tint(image.pixelColor(x, y)) ? run + 1 : 0;
            if (run > 400)
                return true;
        }
    }
    return false;
}
bool red(QColor c) {
    return c.red() > 200 && c.red() - c.green() > 80 && c.red() - c.blue() > 80;
}
bool blue(QColor c) {
    return c.blue() > 200 && c.blue() - c.red() > 80;
}

// The centre of the one pill-shaped button in the kit's primary gradient to the right of the
// sidebar ("Enable", on Home), or none.
std::optional<QPoint> primaryPill(const QImage& image) {
    auto filled = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.blue() > 170 && c.green() < 110 && c.blue() - c.green() > 90;
    };
    std::vector<bool> seen(static_cast<size_t>(image.width() * image.height()));
    std::vector<QRect> pills;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 260; x < image.width(); ++x) {
            if (seen[static_cast<size_t>(y * image.width() + x)] || !filled(x, y))
                continue;
            QRect box(x, y, 1, 1);
            std::vector<QPoint> todo{{x, y}};
            seen[static_cast<size_t>(y * image.width() + x)] = true;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                box = box.united(QRect(p, QSize(1, 1)));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() < 260 || q.y() < 0 || q.x() >= image.width() || q.y() >= image.height())
                        continue;
                    auto s = seen[static_cast<size_t>(q.y() * image.width() + q.x())];
                    if (!s && filled(q.x(), q.y())) {
                        s = true;
                        todo.push_back(q);
                    }
                }
            }
            // Tiles and symbols are square; a button's label makes it wide.
            if (box.width() > 30 && box.width() > 2 * box.height())
                pills.push_back(box);
        }
    if (pills.size() != 1)
        return std::nullopt;
    return pills[0].center();
}

} // namespace

// rm -rf of the configuration folder and mkdir again: the first file written there afterwards,
// moved in as editors and dotfile tools do or written in place, is applied, every time.
TEST_F(ConfigFileEndToEndTest, AFolderRemovedAndMadeAgainIsWatchedAgain) {
    std::ofstream(file()) << R"({"options": {"hud-display-delay-ms": 111}})";
    const fs::path log = home / "stderr.log";
    program = runProgram(log);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "runtime")); },
        std::chrono::seconds(15)));
    auto count = [&](const std::string& line) {
        const std::string text = readFile(log);
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    const std::string applied = "applied the changes in " + file().string();
    const std::string missing = "config directory " + folder().string() + " is missing";

    struct Round {
        const char* what;
        bool waitForTheWatch; // whether the file comes only once the program watches the folder
        std::function<void(const std::string& text)> put;
    };
    const Round rounds[] = {
        {"moved in", true,
         [&](const std::string& text) {
             std::ofstream(home / "new.json") << text;
             fs::rename(home / "new.json", file());
         }},
        {"written in place at once", false, [&](const std::string& text) { std::ofstream(file()) << text; }},
    };
    size_t n = 0;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        ++n;
        fs::remove_all(folder());
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return count(missing) == n; }, std::chrono::seconds(10)))
            << readFile(log);
        fs::create_directories(folder());
        if (round.waitForTheWatch) {
            ASSERT_TRUE(test::XDesktop::waitFor([&] { return count("is back; watching it again") == n; },
                                                std::chrono::seconds(10)))
                << readFile(log);
        }
        round.put("{\"options\": {\"hud-display-delay-ms\": " + std::to_string(200 + n) + "}}");
        EXPECT_TRUE(test::XDesktop::waitFor([&] { return count(applied) == n; }, std::chrono::seconds(10)))
            << readFile(log);
    }
}

TEST_F(ConfigFileEndToEndTest, AnUnparsableHandEditIsKeptWhenTheSettingsWindowSavesAndTheWindowSaysSo) {
    // One shortcut, so that on Home the only step left is launching at login.
    std::ofstream(file())
        << R"({"applications": {"Terminal": {"bundle-id": "xterm", "shortcut": ["control", "option", "t"]}}})";
    program = runProgram();
    ASSERT_GT(program, 0);
    ASSERT_TRUE(test::XDesktop::waitFor(
        [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "runtime")); },
        std::chrono::seconds(15)));

    // A new entry half typed and saved from an editor, which replaces the file.
    const std::string handEdit = R"({
  "applications": {
    "Terminal": {"bundle-id": "xterm", "shortcut": ["control", "option", "t"]}
    "Files": {"bundle-id": "org.gnome.Nautilus", "shortcut": ["control", "option", "f"]}
  }
}
)";
    std::ofstream(folder() / ".config.json.swp") << handEdit;
    fs::rename(folder() / ".config.json.swp", file());

    const pid_t second = runProgram();
    ASSERT_GT(second, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return (window = settingsWindow()).has_value(); },
                                        std::chrono::seconds(10)));

    QImage shown;
    EXPECT_TRUE(test::XDesktop::waitFor([&] {
        shown = grab(*window);
        return !shown.isNull() && showsNoteEdge(shown, red);
    })) << "no note about the broken file above the pane";
    keep(shown, "config-file-broken");
    EXPECT_EQ(readFile(file()), handEdit); // nothing wrote over it

    std::optional<QPoint> enable;
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return (enable = primaryPill(grab(*window))).has_value(); }))
        << "no Enable button on Home";
    const QPoint at = origin + *enable;
    // No --sync: the server takes the move before the click, and --sync waits long for a move it
    // missed.
    desk.xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});

    // The hand edit went to a copy beside the file first; the file now holds the saved settings.
    std::vector<fs::path> copies;
    ASSERT_TRUE(test::XDesktop::waitFor([&] {
        copies.clear();
        for (const auto& e : fs::directory_iterator(folder()))
            if (e.path().filename().string().ends_with(".bak"))
                copies.push_back(e.path());
        return !copies.empty();
    }));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].filename().string().starts_with("config.json."));
    EXPECT_EQ(readFile(copies[0]), handEdit);
    std::optional<Config> saved;
    EXPECT_TRUE(test::XDesktop::waitFor([&] {
        saved = ConfigCodec::decode(readFile(file()));
        return saved && saved->options.launchAtLogin;
    }));
    EXPECT_EQ(saved.value_or(Config{}).applications.count("Terminal"), 1u);

    // And the note now names the copy instead.
    EXPECT_TRUE(test::XDesktop::waitFor([&] {
        shown = grab(*window);
        return showsNoteEdge(shown, blue) && !showsNoteEdge(shown, red);
    }));
    keep(shown, "config-file-kept");
}

namespace {

// The settings window in this process, on the real desktop, over a configuration file the test
// lays out first in a HOME of its own: a switch in the App Switcher pane is flipped with the
// real pointer, and what the window shows is read from its widgets (and kept in out/).
class ConfigFileInWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder());
        for (const char* name : {"dotfiles", "backups"})
            fs::create_directories(fs::path(home.path()) / name);
    }
    void TearDown() override { rig.reset(); }

    fs::path folder() const { return fs::path(home.path()) / ".config/ovrik"; }
    fs::path file() const { return folder() / "config.json"; }

    // Opens the window on the App Switcher pane; the last switch there is "always show".
    GradientSwitch* open() {
        rig = std::make_unique<test::SettingsWindowRig>();
        EXPECT_TRUE(rig->connection);
        rig->makeSettings();
        rig->controller->show(std::string("switcherBehavior"));
        EXPECT_TRUE(test::waitFor([&] { return rig->view && rig->view->isVisible(); }));
        auto* pane = dynamic_cast<AppSwitcherBehaviorView*>(rig->view->shell()->paneView());
        return pane ? pane->switches().back() : nullptr;
    }
    std::string note() const {
        auto* banner = rig->view->shell()->fileBanner();
        return banner->isVisible() ? banner->titleLabel()->text().toStdString() : "";
    }
    std::vector<fs::path> copies(const fs::path& where) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(where))
            if (e.path().filename().string().ends_with(".bak"))
                out.push_back(e.path());
        return out;
    }
    void keepWindow(const QString& name) {
        const QString dir = QStringLiteral(OVRIK_SOURCE_DIR "/out");
        QDir().mkpath(dir);
        rig->view->grab().save(dir + "/" + name + ".png");
    }

    test::TempHome home;
    std::unique_ptr<test::SettingsWindowRig> rig;
};

const std::string kAlwaysOn = R"({"options": {"always-show-switcher": true}})";

// The dotfiles set-up: config.json is a relative link into another folder. An edit of the file
// it leads to shows in the window without a restart, and the next change made in the window goes
// through the link into that file, with the edit in it.
TEST_F(ConfigFileInWindowTest, ALinkedFilesEditsShowInTheWindowAndItsSavesGoThroughTheLink) {
    const fs::path target = fs::path(home.path()) / "dotfiles/ovrik.json";
    std::ofstream(target) << R"({"options": {"hud-display-delay-ms": 200}})";
    fs::create_symlink("../../dotfiles/ovrik.json", file());
    GradientSwitch* always = open();
    ASSERT_NE(always, nullptr);
    ASSERT_FALSE(always->isChecked());

    // Written as an editor does in the dotfiles folder: a new file renamed over the old.
    std::ofstream(target.string() + ".swp") << R"({"options": {"hud-display-delay-ms": 200,
        "always-show-switcher": true}})";
    fs::rename(target.string() + ".swp", target);
    ASSERT_TRUE(test::waitFor([&] { return always->isChecked(); }))
        << "an edit of the linked file did not reach the window";

    rig->click(always);
    std::optional<Config> saved;
    EXPECT_TRUE(test::waitFor([&] {
        saved = ConfigCodec::decode(readFile(target));
        return saved && !saved->options.alwaysShowSwitcher;
    }));
    EXPECT_EQ(saved.value_or(Config{}).options.hudDisplayDelayMs, 200) << "the hand edit was lost";
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_TRUE(copies(folder()).empty());
    EXPECT_TRUE(copies(target.parent_path()).empty());
}

// A file the user made read-only is not replaced: the switch goes back, and the note above the
// pane says why.
TEST_F(ConfigFileInWindowTest, AReadOnlyFileIsNotReplacedAndTheWindowSaysSo) {
    std::ofstream(file()) << kAlwaysOn;
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    GradientSwitch* always = open();
    ASSERT_NE(always, nullptr);
    ASSERT_TRUE(always->isChecked());
    rig->click(always);
    EXPECT_TRUE(test::waitFor([&] {
        return note() == "config.json is read-only: changes made here can't be saved";
    })) << note();
    EXPECT_TRUE(always->isChecked()) << "the window shows a change that was not saved";
    keepWindow("config-file-read-only");
    EXPECT_EQ(readFile(file()), kAlwaysOn);
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(copies(folder()).empty());
}

// A save that cannot be written (here the file-size limit of the process, which fails a write
// as a full disk does, and binds root too): the file stays, the change goes back in the pane
// where it was made, and the note says it was not saved and why.
TEST_F(ConfigFileInWindowTest, ASaveThatFailsIsShownWhereTheChangeWasMade) {
    std::ofstream(file()) << kAlwaysOn;
    GradientSwitch* always = open();
    ASSERT_NE(always, nullptr);
    ASSERT_TRUE(always->isChecked());

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* saved = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    tight.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    rig->click(always);
    const std::string said = "Your change couldn't be saved to config.json: File too large";
    const bool shown = test::waitFor([&] { return note() == said; });
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, saved);
    EXPECT_TRUE(shown) << note();
    EXPECT_TRUE(always->isChecked()) << "the window shows a change that was not saved";
    keepWindow("config-file-not-saved");
    EXPECT_EQ(readFile(file()), kAlwaysOn);
    EXPECT_TRUE(rig->configStore->current().options.alwaysShowSwitcher);

    // Once writes go through again the same change is saved, and the note goes.
    rig->click(always);
    EXPECT_TRUE(test::waitFor([&] { return !always->isChecked() && note().empty(); })) << note();
    EXPECT_FALSE(ConfigCodec::decode(readFile(file())).value_or(Config{}).options.alwaysShowSwitcher);
}

// `{}` is a backup like any other: every setting takes its default, and the user's file is kept
// as a copy that the note names.
TEST_F(ConfigFileInWindowTest, ImportOfAnEmptyObjectIsTakenAndTheCopyIsNamed) {
    std::ofstream(file()) << kAlwaysOn;
    const fs::path backup = fs::path(home.path()) / "backups/empty.json";
    std::ofstream(backup) << "{}";
    GradientSwitch* always = open();
    ASSERT_NE(always, nullptr);
    ASSERT_TRUE(always->isChecked());
    std::optional<SettingsStore::ImportResult> result;
    rig->settings->importConfig(backup.string(), rig->runtime, [&](const auto& r) { result = r; });
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(test::waitFor([&] { return !always->isChecked(); }));
    EXPECT_EQ(ConfigCodec::decode(readFile(file())), Config{});
    const auto kept = copies(folder());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), kAlwaysOn);
    EXPECT_EQ(note(), "Your config.json was kept as \u201c" + kept[0].filename().string() + "\u201d");
    keepWindow("config-file-import-empty");
}

} // namespace
