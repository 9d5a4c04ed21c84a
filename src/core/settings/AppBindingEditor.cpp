/*
 * Implements the shortcut sheet's logic over its editable EditorContext. Header texts depend on
 * whether the context has an original name, and choosing an application replaces only the name and
 * identifier. warnings() runs the conflict, system-shortcut and unresolved-identifier checks
 * against the settings store, the workspace and the installed applications. isValid() reuses the
 * two conflict checks as blockers, alongside non-empty trimmed fields and a parsable chord. save()
 * writes the trimmed values through the store in one upsert.
 */
#include "core/settings/AppBindingEditor.h"

#include "core/config/SettingsStore.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/text/Text.h"
#include "platform/Workspace.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace ovrik {

EditorContext EditorContext::existing(const std::string& name, const ApplicationConfig& appConfig) {
    // Name and originalName both start as the stored name, so nameConflict stays quiet until the
    // name becomes a different stored one.
    return {name, appConfig.bundleId, appConfig.shortcut, appConfig.enabled, name};
}

AppBindingEditor::AppBindingEditor(std::shared_ptr<SettingsStore> settings,
                                   std::shared_ptr<platform::Workspace> workspace,
                                   std::shared_ptr<platform::InstalledApplications> installed, int32_t ownPid,
                                   EditorContext initial)
    : context(std::move(initial)), settings_(std::move(settings)), workspace_(std::move(workspace)),
      installed_(std::move(installed)), ownPid_(ownPid) {}

std::string AppBindingEditor::title() const {
    // Any present original name, even an empty one, makes this an edit.
    return context.originalName ? "Edit Shortcut" : "Add Shortcut";
}

std::string AppBindingEditor::subtitle() const {
    return context.name.empty() ? "Choose an application" : context.name;
}

std::string AppBindingEditor::pickerLabel() const {
    return context.name.empty() ? "Choose a running app" : context.name;
}

std::vector<AppBindingEditor::RunningApp> AppBindingEditor::runningApps() const {
    std::vector<RunningApp> apps;
    // Without a workspace the picker simply offers nothing.
    if (!workspace_)
        return apps;
    for (const auto& app : workspace_->runningApplications()) {
        // Accessory and agent processes and this program itself are skipped, as is any application
        // lacking an identifier or a name, since a binding needs both.
        if (app.activationPolicy != platform::ActivationPolicy::Regular || app.pid == ownPid_)
            continue;
        if (!app.bundleId || !app.localizedName)
            continue;
        apps.push_back({*app.localizedName, *app.bundleId});
    }
    // The stable sort keeps workspace order among names the locale compares as equal, such as two
    // instances of one application.
    std::stable_sort(apps.begin(), apps.end(), [](const RunningApp& a, const RunningApp& b) {
        return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return apps;
}

void AppBindingEditor::choose(const RunningApp& app) {
    context.name = app.name;
    context.bundleId = app.bundleId;
}

void AppBindingEditor::choose(const platform::InstalledApplication& app) {
    context.name = app.name;
    context.bundleId = app.bundleId;
}

std::optional<std::string> AppBindingEditor::shortcutConflict() const {
    // An empty token list conflicts with nothing. The original name is passed so that the binding
    // being edited does not clash with itself.
    if (context.tokens.empty())
        return std::nullopt;
    if (auto other = settings_->conflictingApplication(context.tokens, context.originalName))
        return "This shortcut is already used by \u201C" + *other + "\u201D.";
    return std::nullopt;
}

std::optional<std::string> AppBindingEditor::nameConflict() const {
    // Compared in the trimmed form that save() stores under, so " Mail " is looked up as "Mail".
    const std::string name = trimmedName(context.name);
    if (name.empty())
        return std::nullopt;
    // Keeping the binding's own name is no conflict; renaming onto any other stored name would
    // replace that entry.
    if (context.originalName && *context.originalName == name)
        return std::nullopt;
    if (settings_->config().applications.count(name))
        return "A shortcut named \u201C" + name + "\u201D already exists and would be replaced.";
    return std::nullopt;
}

std::optional<std::string> AppBindingEditor::systemShortcutWarning() const {
    auto chord = ParsedShortcut::parse(context.tokens);
    auto glyphs = ParsedShortcut::displayString(context.tokens);
    // Both the parsed chord and its glyph text are needed. A token list that does not parse raises
    // no warning here, though isValid rejects it.
    if (!chord || !glyphs)
        return std::nullopt;
    for (const auto& common : commonSystemShortcuts())
        if (ParsedShortcut::parse(common) == chord)
            return *glyphs + " is a common system shortcut. Ovrik will override it everywhere.";
    return std::nullopt;
}

bool AppBindingEditor::unresolvedBundle() const {
    const std::string id = trimmedName(context.bundleId);
    // An empty identifier is not flagged here; isValid rejects it instead.
    if (id.empty())
        return false;
    if (installed_ && installed_->application(id))
        return false;
    // A running program without a desktop entry goes by its window class: the picker offers it,
    // and the switcher finds it the same way.
    if (workspace_)
        for (const auto& app : workspace_->runningApplications())
            if (app.bundleId == id)
                return false;
    return true;
}

std::vector<AppBindingEditor::Warning> AppBindingEditor::warnings() const {
    std::vector<Warning> out;
    // The push order is the display order: the two blocking conflicts first, then the two advisory
    // ones.
    if (auto text = shortcutConflict())
        out.push_back({*text, true});
    if (auto text = nameConflict())
        out.push_back({*text, true});
    if (auto text = systemShortcutWarning())
        out.push_back({*text, false});
    if (unresolvedBundle())
        out.push_back({kUnresolvedWarning, false});
    return out;
}

bool AppBindingEditor::isValid() const {
    return !trimmedName(context.name).empty() && !trimmedName(context.bundleId).empty() &&
           ParsedShortcut::parse(context.tokens).has_value() && !shortcutConflict() && !nameConflict();
}

void AppBindingEditor::save() {
    // Name and identifier are stored trimmed, while tokens and the enabled switch go as they are.
    // originalName lets the store replace the entry being edited.
    ApplicationConfig config{trimmedName(context.bundleId), context.tokens, context.enabled};
    settings_->upsertApplication(trimmedName(context.name), config, context.originalName);
}

const std::vector<std::vector<std::string>>& AppBindingEditor::commonSystemShortcuts() {
    static const std::vector<std::vector<std::string>> chords{
        {"control", "q"},  {"control", "w"}, {"control", "c"},    {"control", "v"}, {"control", "x"},
        {"control", "z"},  {"control", "s"}, {"control", "f"},    {"control", "a"}, {"control", "n"},
        {"option", "tab"}, {"option", "f4"}, {"option", "space"},
    };
    return chords;
}

std::string AppBindingEditor::trimmedName(const std::string& s) {
    const std::u32string code = text::toUtf32(s);
    auto isBlank = [](char32_t c) {
        return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
    };
    size_t begin = 0, end = code.size();
    while (begin < end && isBlank(code[begin]))
        ++begin;
    while (end > begin && isBlank(code[end - 1]))
        --end;
    return text::fromUtf32(std::u32string_view(code).substr(begin, end - begin));
}

} // namespace ovrik
