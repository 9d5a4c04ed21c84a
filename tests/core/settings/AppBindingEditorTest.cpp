/*
 * Exercises the editor behind the add and edit application-shortcut sheet. It uses a settings
 * store seeded with two bindings, a simulated desktop and workspace, and two installed desktop
 * entries. Each editor is built from an `EditorContext` and can report ordered warnings, validity,
 * running applications and header texts. Saves are counted as atomic writes of the config path
 * recorded in the simulated filesystem journal.
 */
#include "core/settings/AppBindingEditor.h"
#include "core/config/SettingsStore.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimWorkspace.h"

#include "ui/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

using Tokens = std::vector<std::string>;
using Warning = AppBindingEditor::Warning;

// Mail is switched off with Ctrl+Option+M, and Terminal is switched on with Ctrl+Option+T. The
// later cases clash with these names and chords.
Config twoBindings() {
    Config c;
    c.applications["Mail"] = {"org.example.mail", {"control", "option", "m"}, false};
    c.applications["Terminal"] = {"xterm", {"control", "option", "t"}, true};
    return c;
}

// Members are built in declaration order, and this order matters. `desktop` needs
// `fixture.runtime`, and `workspace` needs `desktop`.
struct AppBindingEditorTest : testing::Test {
    test::SettingsFixture fixture{twoBindings()};
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(fixture.runtime);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();

    // Both ids that the seeded bindings use are installed. Only ids such as "x-nowhere" or
    // "nowhere" produce the unknown-id warning.
    AppBindingEditorTest() {
        installed->add(
            {"xterm", "XTerm", "/usr/share/applications/xterm.desktop", {}, {"xterm"}, "", false, false});
        installed->add({"org.example.mail",
                        "Mail",
                        "/usr/share/applications/org.example.mail.desktop",
                        {},
                        {},
                        "",
                        false,
                        false});
    }
    // A fresh editor is built for each case, so no state carries over between cases. The editor
    // receives 4242, the pid that the running-apps test gives to the Ovrik process it expects to
    // be left out.
    AppBindingEditor editor(EditorContext context) {
        return AppBindingEditor(fixture.store, workspace, installed, 4242, std::move(context));
    }
    // Comparing this count before and after `save()` shows whether that save wrote the config.
    size_t saves() const {
        return std::count(fixture.fs->journal().begin(), fixture.fs->journal().end(),
                          std::string("writeAtomically ") + test::SettingsFixture::kConfigPath);
    }
};

TEST_F(AppBindingEditorTest, WarningsInOrderAndWhetherTheSheetMaySave) {
    // The flag marks whether a warning blocks saving. The two taken-name and taken-chord warnings
    // block; the two common-chord and unknown-id warnings only inform.
    const Warning chordTaken{"This shortcut is already used by \u201CMail\u201D.", true};
    const Warning nameTaken{"A shortcut named \u201CTerminal\u201D already exists and would be replaced.",
                            true};
    const Warning quitChord{"Ctrl+Q is a common system shortcut. Ovrik will override it everywhere.", false};
    const Warning unknownId{"No desktop entry or running application has this id.", false};
    struct Case {
        const char* name;
        EditorContext context;
        std::vector<Warning> warnings;
        bool valid;
    };
    // Several cases show how input is read. "ctrl", "alt", "M" match Mail's "control", "option",
    // "m", and a switched-off binding still claims its chord. Names are trimmed of blanks,
    // including no-break spaces, but a trailing line break is kept, so "Terminal\n" clashes with
    // nothing. The last context field holds the name being edited; "renamed onto another" renames
    // Mail onto Terminal.
    const Case cases[] = {
        {"new and empty", {}, {}, false},
        {"complete", {"XTerm", "xterm", {"control", "option", "x"}, true, {}}, {}, true},
        {"trimmed name and id",
         {" \tXTerm\u00A0", " xterm ", {"control", "option", "x"}, true, {}},
         {},
         true},
        {"blank name", {" \t", "xterm", {"control", "option", "x"}, true, {}}, {}, false},
        {"line break is not trimmed",
         {"Terminal\n", "xterm", {"control", "option", "x"}, true, {}},
         {},
         true},
        {"no modifier", {"XTerm", "xterm", {"x"}, true, {}}, {}, false},
        {"chord of a switched-off binding",
         {"XTerm", "xterm", {"ctrl", "alt", "M"}, true, {}},
         {chordTaken},
         false},
        {"own chord while editing",
         EditorContext::existing("Mail", {"org.example.mail", {"control", "option", "m"}, false}),
         {},
         true},
        {"name of another binding",
         {" Terminal ", "xterm", {"control", "option", "x"}, true, {}},
         {nameTaken},
         false},
        {"keeping its own name",
         EditorContext::existing("Terminal", {"xterm", {"control", "option", "t"}, true}),
         {},
         true},
        {"renamed onto another",
         {"Terminal", "xterm", {"control", "option", "x"}, true, "Mail"},
         {nameTaken},
         false},
        {"common chord informs only", {"XTerm", "xterm", {"control", "q"}, true, {}}, {quitChord}, true},
        {"shift added is no common chord", {"XTerm", "xterm", {"control", "shift", "q"}, true, {}}, {}, true},
        {"window manager chord",
         {"XTerm", "xterm", {"alt", "f4"}, true, {}},
         {{"Alt+F4 is a common system shortcut. Ovrik will override it everywhere.", false}},
         true},
        {"unknown id informs only",
         {"XTerm", "x-nowhere", {"control", "option", "x"}, true, {}},
         {unknownId},
         true},
        {"chord and name taken, unknown id",
         {"Terminal", "nowhere", {"control", "option", "m"}, true, {}},
         {chordTaken, nameTaken, unknownId},
         false},
    };
    // An empty name or a chord without a modifier makes the sheet invalid without adding any
    // warning. Validity is therefore checked apart from the warning list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = editor(c.context);
        EXPECT_EQ(e.warnings(), c.warnings);
        EXPECT_EQ(e.hasAnyWarning(), !c.warnings.empty());
        EXPECT_EQ(e.isValid(), c.valid);
    }
    // A chord both taken and common, a taken name and an unknown id: four warnings in order.
    fixture.store->upsertApplication("Quitter", {"org.example.mail", {"control", "q"}, true});
    auto e = editor({"Terminal", "nowhere", {"control", "q"}, true, {}});
    EXPECT_EQ(e.warnings(),
              (std::vector<Warning>{{"This shortcut is already used by \u201CQuitter\u201D.", true},
                                    nameTaken,
                                    quitChord,
                                    unknownId}));
}

// A running program without a desktop entry goes by its window class: picking it is no unknown id.
TEST_F(AppBindingEditorTest, ARunningProgramWithoutADesktopEntryIsKnown) {
    // "xedit" has no installed desktop entry, so only the running process makes the id known.
    desktop->addProcess(51, "xedit", "Xedit");
    auto e = editor({});
    const auto running = e.runningApps();
    const auto it =
        std::find_if(running.begin(), running.end(), [](const auto& a) { return a.bundleId == "xedit"; });
    ASSERT_NE(it, running.end());
    // `choose` fills in the name and the id. The chord is then set so that the context is
    // complete.
    e.choose(*it);
    e.context.tokens = {"control", "option", "e"};
    EXPECT_FALSE(e.unresolvedBundle());
    EXPECT_TRUE(e.warnings().empty());
    // Once it has quit, nothing has that id.
    desktop->exitProcess(51);
    EXPECT_TRUE(e.unresolvedBundle());
}

TEST_F(AppBindingEditorTest, HeaderTextsFollowTheContext) {
    auto added = editor({});
    EXPECT_EQ(added.title(), "Add Shortcut");
    EXPECT_EQ(added.subtitle(), "Choose an application");
    EXPECT_EQ(added.pickerLabel(), "Choose a running app");
    auto edited = editor(EditorContext::existing("Mail", fixture.store->config().applications.at("Mail")));
    edited.context.name = " Post ";
    EXPECT_EQ(edited.title(), "Edit Shortcut");
    EXPECT_EQ(edited.subtitle(), " Post ");
    EXPECT_EQ(edited.pickerLabel(), " Post ");
}

TEST_F(AppBindingEditorTest, RunningAppsAreRegularOnesOtherThanOursByName) {
    // Left out of the list are pid 12 with no id, pid 13 with the Accessory policy, and pid 4242,
    // the editor's own process.
    desktop->addProcess(10, "org.example.zed", "zed");
    desktop->addProcess(11, "org.example.alpha", "Alpha");
    desktop->addProcess(12, std::nullopt, "No Id");
    desktop->addProcess(13, "org.example.panel", "Panel").policy = platform::ActivationPolicy::Accessory;
    desktop->addProcess(4242, "ovrik", "Ovrik");
    desktop->addProcess(14, "org.example.beta", "beta");
    desktop->addProcess(15, "org.example.alpha2", "alpha");
    auto e = editor({"", "", {"control", "k"}, false, {}});
    using App = AppBindingEditor::RunningApp;
    EXPECT_EQ(e.runningApps(), (std::vector<App>{{"Alpha", "org.example.alpha"},
                                                 {"alpha", "org.example.alpha2"},
                                                 {"beta", "org.example.beta"},
                                                 {"zed", "org.example.zed"}}));
    // Choosing replaces only the name and the bundle id. The chord and the enabled flag typed
    // earlier stay as they were.
    e.choose(App{"beta", "org.example.beta"});
    EXPECT_EQ(e.context, (EditorContext{"beta", "org.example.beta", {"control", "k"}, false, {}}));
}

// A save with nothing changed writes nothing. The later save renames the binding, trims the id and
// switches it off in one write. The old "Terminal" key disappears and the chord carries over.
TEST_F(AppBindingEditorTest, SavingARenameIsOneWriteAndAnUnchangedSaveWritesNothing) {
    auto e = editor(EditorContext::existing("Terminal", fixture.store->config().applications.at("Terminal")));
    const size_t before = saves();
    e.save();
    EXPECT_EQ(saves(), before);

    e.context.name = "  Console ";
    e.context.bundleId = " xterm\t";
    e.context.enabled = false;
    e.save();
    EXPECT_EQ(saves(), before + 1);
    const auto saved = fixture.saved().applications;
    EXPECT_EQ(saved.count("Terminal"), 0u);
    EXPECT_EQ(saved.at("Console"), (ApplicationConfig{"xterm", {"control", "option", "t"}, false}));
}

} // namespace
} // namespace ovrik
