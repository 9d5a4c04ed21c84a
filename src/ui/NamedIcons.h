#pragma once

#include "core/support/Signal.h"
#include "platform/FileSystem.h"
#include "platform/InstalledApplications.h"

#include <QIcon>

#include <cstddef>
#include <functional>
#include <memory>

namespace ovrik {

// The icons desktop entries and windows name: a name in the icon theme, or a file. Another
// program wrote that name, so the file may be a pipe whose open waits for a writer, a device, a
// huge file or one on a mount that does not answer: files are read only through the program's
// file system (a regular file, opened without blocking, within kMaxFileBytes), decoded from
// memory, and, for the overlays, off the main thread. A file that cannot be read shows the
// generic program icon and is logged once. Main thread.
class NamedIcons {
public:
    // Far more than any application icon; a larger file is not one.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Where icon files are read from; until it is given, none is read (each shows the generic
    // icon). The composition root passes the program's file system.
    static void setFileSystem(std::shared_ptr<const platform::FileSystem> files);

    // The icon `ref` names; null when it names none the theme has (or a name no theme holds: one
    // with a slash). A file is read on a thread of its own the first time it is asked for: until
    // it is there, and for good when it cannot be read, this is the generic program icon, and
    // whoever listens to fileRead() draws again when it is.
    static QIcon icon(const platform::IconRef& ref);
    // The same, for views that cannot draw again: a file not read yet is read here, on the
    // calling thread (it never waits on a pipe or reads past the bound, but a mount that does not
    // answer holds it).
    static QIcon iconNow(const platform::IconRef& ref);
    // Tells, on the main thread, that files asked for by icon() have been read (or failed).
    [[nodiscard]] static Connection onFileRead(std::function<void()> slot);

    // The icon an application has when its own cannot be shown.
    static QIcon generic();
};

} // namespace ovrik
