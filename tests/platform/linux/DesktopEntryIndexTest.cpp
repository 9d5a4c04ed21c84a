#include "platform/linux/DesktopEntryIndex.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using ovrik::linux_::DesktopEntryIndex;
using ovrik::platform::InstalledApplication;
using Args = std::vector<std::string>;

namespace {

void writeFile(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

std::string entry(const std::string& name, const std::string& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + " %U\n" + extra;
}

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
        {R"(\q kept)", R"(\q kept)"}, {R"(trailing\)", R"(trailing\)"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DesktopEntryIndex::unescapeValue(in), out) << in;
}

TEST(DesktopEntryValues, ExecQuotingAndFieldCodes) {
    const std::pair<const char*, Args> cases[] = {
        {"mail %U", {"mail"}},
        {"viewer %f %F %u %i %c %k", {"viewer"}},
        {"app --file=%f next", {"app", "--file=", "next"}},
        {R"("/opt/My App/bin/app" --flag %F)", {"/opt/My App/bin/app", "--flag"}},
        {R"(sh -c "echo \"hi\" \$HOME \`x\` \\")", {"sh", "-c", R"(echo "hi" $HOME `x` \)"}},
        {"meter 100%%", {"meter", "100%"}},
        {R"(app "" last)", {"app", "", "last"}},
        {"  spaced\targs  here ", {"spaced", "args", "here"}},
        {R"(app "%%u")", {"app", "%u"}},
        {"", {}},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DesktopEntryIndex::splitExec(in), out) << in;
}

// The quoting rules decide whether a line is a command at all: a reserved character outside
// quotes, an unescaped one within them, or a quote left open make the entry one not to run.
TEST(DesktopEntryValues, ExecThatBreaksTheQuotingRulesIsRefusedWithTheReason) {
    const std::pair<const char*, std::string> cases[] = {
        {"mail %U", ""},
        {R"("/opt/My App/bin/app" --flag %F)", ""},
        {R"(sh -c "echo \"hi\" \$HOME \`x\` \\")", ""},
        {R"(app "" "a;b|c&d<e>f*g?h#i(j)k~l'm")", ""},
        {"  spaced\targs\n here ", ""},
        {"meter 100%%", ""},
        {R"x(sh -c "$(touch x)")x", "\u201c$\u201d within quotes without a backslash"},
        {"app $(touch x)", "\u201c$\u201d outside quotes"},
        {R"(app "unbal)", "a quote that is never closed"},
        {R"(app "one" "two)", "a quote that is never closed"},
        {"app 'single quoted'", "\u201c'\u201d outside quotes"},
        {"app a;b", "\u201c;\u201d outside quotes"},
        {"app > /tmp/out", "\u201c>\u201d outside quotes"},
        {"app ~/notes", "\u201c~\u201d outside quotes"},
        {"app *.txt", "\u201c*\u201d outside quotes"},
        {"app `id`", "\u201c`\u201d outside quotes"},
        {R"(app back\slash)", "\u201c\\\u201d outside quotes"},
        {R"(app "back\slash")", "a backslash within quotes that escapes nothing"},
        {R"(app "ends\)", "a backslash within quotes that escapes nothing"},
        {R"(app "`id`")", "\u201c`\u201d within quotes without a backslash"},
    };
    for (const auto& [in, why] : cases)
        EXPECT_EQ(DesktopEntryIndex::execProblem(in), why) << in;
    // Such an entry is still an application, listed and named, with nothing to run and the reason.
    const auto app = DesktopEntryIndex::parseEntry(
        "[Desktop Entry]\nType=Application\nName=Bad\nExec=bad $(touch x)\n", "bad", "/x/bad.desktop", "");
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->name, "Bad");
    EXPECT_TRUE(app->exec.empty());
    EXPECT_EQ(app->execProblem, "\u201c$\u201d outside quotes");
    EXPECT_EQ(DesktopEntryIndex::parseEntry(entry("Good"), "good", "", "")->execProblem, "");
}

// %c and %k stand for the entry's name and file, each one argument whatever spaces it holds;
// %i is two arguments when there is an icon.
TEST(DesktopEntryValues, ExecFieldCodesForTheEntryAreFilledIn) {
    const DesktopEntryIndex::ExecFields fields{"Text Editor", "/usr/share/applications/my editor.desktop",
                                               "accessories-text-editor"};
    const std::pair<const char*, Args> cases[] = {
        {"editor --name %c --entry %k %U",
         {"editor", "--name", "Text Editor", "--entry", "/usr/share/applications/my editor.desktop"}},
        {"editor --title=%c", {"editor", "--title=Text Editor"}},
        {"editor %i %f", {"editor", "--icon", "accessories-text-editor"}},
        {"editor --x%i", {"editor", "--x"}},
        {"editor %%c", {"editor", "%c"}},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DesktopEntryIndex::splitExec(in, fields), out) << in;
    // Without a location or an icon they go, like the file codes.
    EXPECT_EQ(DesktopEntryIndex::splitExec("editor %k %i", {"Text Editor", "", ""}), Args{"editor"});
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
    EXPECT_EQ(DesktopEntryIndex::parseEntry(entry("X", "Icon=utilities-terminal\nHidden=true\n"), "x", "", "")
                  ->icon.themeName,
              "utilities-terminal");
    EXPECT_TRUE(DesktopEntryIndex::parseEntry(entry("X", "Hidden=true\n"), "x", "", "")->hidden);
}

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

struct IndexTest : testing::Test {
    ovrik::test::TempHome home;
    std::string user = home.file("share-user/applications");
    std::string system = home.file("share-system/applications");
    DesktopEntryIndex index{{user, system}, "en_GB.UTF-8"};
};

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
        EXPECT_EQ(app ? std::optional(app->bundleId) : std::nullopt, c.id) << c.wmClass;
    }
}
