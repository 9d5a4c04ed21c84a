#pragma once

#include "platform/FileSystem.h"
#include "ui/IconThemeLookup.h"

#include <memory>
#include <string>
#include <vector>

namespace ovrik {

// Where the views' icons come from, set once by the composition root. Every folder a user's
// programs write to (~/.local/share/icons, ~/.icons) may hold a pipe, a device or a huge image
// under any name, so it is looked in only on NamedIcons' reading threads. The program's own
// symbols and the generic icon come from the system's folders alone, as does everything the
// toolkit looks up itself (its widgets' standard icons), which it does on the main thread.
class IconSources {
public:
    // Call once the application object exists. Until then nothing is looked up anywhere.
    static void configure(std::shared_ptr<const platform::FileSystem> files, IconFolders folders);

    // Counts the configurations: what was found under others is looked for again.
    static int generation();
    // Null until configured.
    static std::shared_ptr<const platform::FileSystem> files();
    // Over every folder: for the reading threads.
    static std::shared_ptr<const IconThemeLookup> everywhere();
    // Over the system's folders: for the main thread.
    static std::shared_ptr<const IconThemeLookup> system();
    // The themes looked in before hicolor: the desktop's, then Adwaita, the installed one. Main
    // thread.
    static std::vector<std::string> themes();
};

} // namespace ovrik
