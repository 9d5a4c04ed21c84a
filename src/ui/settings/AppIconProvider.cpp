#include "ui/settings/AppIconProvider.h"

#include "ui/SymbolCatalog.h"

#include <QFileInfo>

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
    QIcon icon;
    if (!app->icon.filePath.empty() && QFileInfo::exists(QString::fromStdString(app->icon.filePath)))
        icon = QIcon(QString::fromStdString(app->icon.filePath));
    else if (!app->icon.themeName.empty())
        icon = SymbolCatalog::themeIcon(QString::fromStdString(app->icon.themeName));
    // An application whose entry names no usable icon still has one: the generic program icon.
    if (icon.isNull())
        icon = SymbolCatalog::themeIcon("application-x-executable");
    cache_.emplace(bundleId, icon);
    return icon;
}

} // namespace ovrik
