#pragma once

#include "core/support/Signal.h"
#include "platform/InstalledApplications.h"

#include <QIcon>

#include <chrono>
#include <functional>

class QWidget;

namespace ovrik {

// The icons desktop entries and windows name: a name in the icon theme, or a file. Another
// program wrote that name, and other programs put the files it leads to (a theme's index.theme,
// its icons) in the user's folders, so any of them may be a pipe whose open waits for a writer,
// a device, a huge file or image, or one on a mount that does not answer. None is opened on the
// main thread: a name is looked up in the themes (IconThemeLookup, over IconSources' folders) and
// its file read and decoded (IconImage, bounded in bytes and pixels) on reading threads of their
// own, the first time it is asked for; the answer is kept. A file that cannot be read shows the
// generic program icon and is logged once. Main thread.
class NamedIcons {
public:
    // The size a name is looked up at in the themes, in pixels: the largest the views draw an
    // application's icon (the overlay's header on a doubled screen).
    static constexpr int kLookupSize = 128;

    // The icon `ref` names. Until its file has been read this is the generic program icon for a
    // file and null for a name; then its image, or for good the generic icon when the file cannot
    // be read, and null when no theme has the name (or for a name that cannot be one: a path, a
    // slash). Whoever listens to onFileRead() draws again when an answer comes.
    static QIcon icon(const platform::IconRef& ref);
    // The same for views that draw the icon afresh whenever they paint but hear of no answer
    // (item views, icon widgets of the settings window): an icon that paints what is known when
    // it is painted, the generic icon where icon() is null, and has each widget it painted into
    // before the answer came drawn again once it has.
    static QIcon liveIcon(const platform::IconRef& ref);
    // Tells, on the main thread, that icons asked for have been read (or failed).
    [[nodiscard]] static Connection onFileRead(std::function<void()> slot);
    // Has `widget` drawn again whenever icons have been read, for as long as it lives: for views
    // that draw live icons as pixmaps (menus, some item views), which liveIcon cannot follow.
    static void redrawWhenRead(QWidget* widget);

    // The icon an application has when its own cannot be shown.
    static QIcon generic();

    // Ends the reading, before the application object goes: nothing more is read, and a decoding
    // under way is waited for (a reading held by a mount that does not answer, only up to
    // kFinishWait, and it then decodes nothing).
    static void finishReading();
    static constexpr std::chrono::milliseconds kFinishWait{3000};
};

} // namespace ovrik
