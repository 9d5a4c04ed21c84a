#pragma once

#include "platform/InstalledApplications.h"

#include <QIcon>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ovrik {

// The icon of an installed application by bundle identifier (its desktop-entry id), from the
// entry's Icon key through the icon themes, or the file it names, as NamedIcons::liveIcon finds
// it: off the main thread, the generic icon drawn until it is there. Every icon found is kept for
// the life of the provider, so lists rebuilt on every configuration change look each application
// up once; a miss is not kept, so an application installed later is found. Main thread.
class AppIconProvider {
public:
    explicit AppIconProvider(std::shared_ptr<platform::InstalledApplications> applications);

    // None for an empty identifier (nothing is looked up) and for one no installed application
    // has. The identifier is taken exactly as given: no trimming, no case folding.
    std::optional<QIcon> icon(const std::string& bundleId);
    // The dashed square the lists show in the icon's place for an application without an entry.
    static QIcon placeholder();

private:
    std::shared_ptr<platform::InstalledApplications> applications_;
    std::map<std::string, QIcon> cache_;
};

} // namespace ovrik
