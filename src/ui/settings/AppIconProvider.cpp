#include "ui/settings/AppIconProvider.h"

#include "ui/NamedIcons.h"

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
    // The settings window's lists are built once, so a file is read here; never a pipe, never
    // more than an icon's worth.
    QIcon icon = NamedIcons::iconNow(app->icon);
    // An application whose entry names no usable icon still has one: the generic program icon.
    if (icon.isNull())
        icon = NamedIcons::generic();
    cache_.emplace(bundleId, icon);
    return icon;
}

} // namespace ovrik
