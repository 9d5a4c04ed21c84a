#include "ui/IconThemeLookup.h"

#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimFileSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ovrik {
namespace {

constexpr const char* kUser = "/home/user/.local/share/icons";
constexpr const char* kSystem = "/usr/share/icons";

struct Folder {
    std::string path;
    std::string keys; // its section's lines
};

class IconThemeLookupTest : public testing::Test {
protected:
    void SetUp() override { Log::setSink(log); }
    void TearDown() override { Log::setSink(nullptr); }

    // A theme's index in one theme folder, listing `folders`.
    void index(const std::string& root, const std::string& theme, const std::vector<Folder>& folders,
               const std::string& inherits = "") {
        std::string text = "[Icon Theme]\nName=" + theme + "\n";
        if (!inherits.empty())
            text += "Inherits=" + inherits + "\n";
        text += "Directories=";
        for (const auto& f : folders)
            text += f.path + ",";
        text += "\n\n";
        for (const auto& f : folders)
            text += "[" + f.path + "]\n" + f.keys + "\n";
        files->createDirectories(root + "/" + theme);
        files->write(root + "/" + theme + "/index.theme", text);
    }
    // An icon file, its folder made on the way.
    std::string icon(const std::string& path) {
        files->createDirectories(path.substr(0, path.rfind('/')));
        files->write(path, "image");
        return path;
    }
    std::optional<std::string> find(const std::string& name, int size, std::vector<std::string> themes = {}) {
        return lookup.find(name, size, themes);
    }

    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();
    std::shared_ptr<sim::SimFileSystem> files = std::make_shared<sim::SimFileSystem>();
    IconThemeLookup lookup{files, IconFolders::of("/home/user", "/home/user/.local/share", {"/usr/share"})};
};

const std::vector<Folder> kHicolor = {
    {"16x16/apps", "Size=16\nType=Fixed"},
    {"48x48/apps", "Size=48\nType=Fixed"},
    {"256x256/apps", "Size=256\nType=Fixed"},
    {"scalable/apps", "Size=128\nMinSize=64\nMaxSize=256\nType=Scalable"},
    {"22x22/apps", "Size=22\nType=Threshold\nThreshold=4"},
};

} // namespace

// The user's folders and the system's, told apart: a data folder in the home folder is the
// user's, and only the system's have loose icons.
TEST_F(IconThemeLookupTest, FoldersAreTheUsersAndTheSystems) {
    const IconFolders folders =
        IconFolders::of("/home/user", "/home/user/.local/share",
                        {"/usr/local/share", "/home/user/.local/share/flatpak/exports/share", "/usr/share",
                         "relative/share"});
    EXPECT_EQ(folders.userThemes,
              (std::vector<std::string>{"/home/user/.local/share/icons", "/home/user/.icons",
                                        "/home/user/.local/share/flatpak/exports/share/icons"}));
    EXPECT_EQ(folders.systemThemes, (std::vector<std::string>{"/usr/local/share/icons", "/usr/share/icons"}));
    EXPECT_EQ(folders.loose, (std::vector<std::string>{"/usr/local/share/pixmaps", "/usr/share/pixmaps"}));
    EXPECT_EQ(folders.systemOnly(), (IconFolders{{}, folders.systemThemes, folders.loose}));
}

// The size asked for in the first folder listed that has one (fixed, within a scalable range or a
// threshold), else the nearest, in any theme folder where the index's folders are.
TEST_F(IconThemeLookupTest, TheSizeAskedForElseTheNearest) {
    index(kSystem, "hicolor", kHicolor);
    const std::string small = icon(std::string(kSystem) + "/hicolor/16x16/apps/app.png");
    const std::string large = icon(std::string(kSystem) + "/hicolor/256x256/apps/app.png");
    const std::string scalable = icon(std::string(kUser) + "/hicolor/scalable/apps/app.svg");
    const std::string threshold = icon(std::string(kSystem) + "/hicolor/22x22/apps/app.xpm");

    const std::pair<int, std::string> cases[] = {
        {16, small},     {256, large}, {128, scalable}, {64, scalable}, {20, threshold},
        {26, threshold}, {17, small},  {40, threshold}, {300, large},   {1, small},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(find("app", size), expected) << size;
}

// The themes asked for first, each with those it inherits, then hicolor, then the loose icons;
// an inheritance that comes back to a theme ends there.
TEST_F(IconThemeLookupTest, ThemesTheirParentsHicolorThenLooseIcons) {
    index(kSystem, "Desk", {{"48x48/apps", "Size=48\nType=Fixed"}}, "Base,Desk");
    index(kUser, "Base", {{"48x48/apps", "Size=48\nType=Fixed"}}, "Desk");
    index(kSystem, "hicolor", kHicolor);
    const std::string own = icon(std::string(kSystem) + "/Desk/48x48/apps/own.png");
    const std::string inherited = icon(std::string(kUser) + "/Base/48x48/apps/inherited.png");
    icon(std::string(kSystem) + "/hicolor/48x48/apps/own.png");
    const std::string fallback = icon(std::string(kSystem) + "/hicolor/48x48/apps/fallback.png");
    const std::string loose = icon("/usr/share/pixmaps/mini.tool.xpm");
    const std::string looseInTheme = icon(std::string(kUser) + "/legacy.png");

    EXPECT_EQ(find("own", 48, {"Desk"}), own);
    EXPECT_EQ(find("inherited", 48, {"Desk"}), inherited);
    EXPECT_EQ(find("fallback", 48, {"Desk"}), fallback);
    EXPECT_EQ(find("fallback", 48, {"Nowhere"}), fallback);
    EXPECT_EQ(find("mini.tool", 48, {"Desk"}), loose);
    EXPECT_EQ(find("legacy", 48), looseInTheme);
    EXPECT_EQ(find("absent", 48, {"Desk"}), std::nullopt);
}

// Names as desktop entries write them: dots kept, a trailing image extension taken away as the
// desktop's menus take it, and nothing that could lead out of a folder.
TEST_F(IconThemeLookupTest, NamesAsEntriesWriteThem) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"mini.xterm", "mini.xterm"},
        {"org.gnome.Terminal", "org.gnome.Terminal"},
        {"firefox.png", "firefox"},
        {"tool.svg", "tool"},
        {"tool.xpm", "tool"},
        {"tool.jpg", "tool.jpg"},
        {"", std::nullopt},
        {"a/b", std::nullopt},
        {"/usr/share/pixmaps/x.png", std::nullopt},
        {"..", std::nullopt},
        {"...png", std::nullopt},
        {"tab\tname", std::nullopt},
        {std::string(300, 'a'), std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IconThemeLookup::iconName(name), expected) << name;

    index(kSystem, "hicolor", kHicolor);
    const std::string svg = icon(std::string(kSystem) + "/hicolor/scalable/apps/mini.xterm.svg");
    EXPECT_EQ(find("mini.xterm", 128), svg);
    EXPECT_EQ(find("mini.xterm.svg", 128), svg);
    // A theme named by a path is no theme.
    EXPECT_EQ(find("mini.xterm", 128, {"../hicolor"}), svg);
}

// An index that cannot be read (a pipe, a folder, too large) is passed over, said once, for the
// theme's index in the next folder, whose folders still lead to the icons in the first.
TEST_F(IconThemeLookupTest, AnIndexThatCannotBeReadIsPassedOver) {
    files->createDirectories(std::string(kUser) + "/hicolor/index.theme"); // a folder
    index(kSystem, "hicolor", kHicolor);
    const std::string users = icon(std::string(kUser) + "/hicolor/48x48/apps/tool.png");
    EXPECT_EQ(find("tool", 48), users);
    EXPECT_EQ(find("tool", 48), users);
    EXPECT_EQ(log->messages().size(), 1u) << testing::PrintToString(log->messages());
    EXPECT_TRUE(log->contains("app", "cannot read the icon theme index " + std::string(kUser) +
                                         "/hicolor/index.theme: a folder; passing it over"));

    // With no index to read, the theme has no folders: only the loose icons are left.
    files->remove(std::string(kSystem) + "/hicolor/index.theme");
    IconThemeLookup fresh(files, IconFolders::of("/home/user", "/home/user/.local/share", {"/usr/share"}));
    EXPECT_EQ(fresh.find("tool", 48, {}), std::nullopt);
}

} // namespace ovrik
