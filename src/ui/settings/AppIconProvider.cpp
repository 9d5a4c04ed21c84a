#include "ui/settings/AppIconProvider.h"

#include "ui/NamedIcons.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/TextStyles.h"

namespace ovrik {

AppIconProvider::AppIconProvider(std::shared_ptr<platform::InstalledApplications> applications)
    : applications_(std::move(applications)) {}

std::optional<QIcon> AppIconProvider::icon(const std::string& bundleId) {
    if (bundleId.empty())
        return std::nullopt;
    if (auto it = cache_.find(bundleId); it != cache_.end())
        return it->second;
    if (!applications_)
        return std::nullopt;
    auto app = applications_->application(bundleId);
    if (!app)
        return std::nullopt;
    // The settings window's lists are built once and draw the icon whenever they paint: it shows
    // the generic program icon until its file has been read on a reading thread, then its own,
    // and they are drawn again. An application whose entry names no usable icon keeps the
    // generic one.
    const QIcon icon = app->icon.empty() ? NamedIcons::generic() : NamedIcons::liveIcon(app->icon);
    cache_.emplace(bundleId, icon);
    return icon;
}

QIcon AppIconProvider::placeholder() {
    return QIcon(SymbolCatalog::pixmap(QStringLiteral("app.dashed"), 24, TextStyles::tertiary(), 2));
}

} // namespace ovrik
