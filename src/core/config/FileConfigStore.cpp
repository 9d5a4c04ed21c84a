/*
 * Keeps the configuration in force and config.json in step. Saves go through write(), which
 * encodes the configuration and asks the file system for an atomic replace; from inside that
 * replace, keepWhatIsOnDisk compares the file being replaced with lastSeen_ and moves it aside
 * through keepBeside before it can be lost. Readings go through the static read() and then
 * apply(), which turns the outcome into a ConfigFileStatus and adopts a decoded configuration.
 * reloadInBackground runs read() on a serial queue and applies the result on the main queue, and
 * the result is dropped once readGeneration_ has moved on. Watching uses followFolder,
 * followLinkFolders and watchLinkTarget to set up the watches; their events end in the debounced
 * scheduleReload, and a timer retries any watch that is missing.
 */
#include "core/config/FileConfigStore.h"

#include "core/config/ConfigCodec.h"
#include "core/support/Log.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>

namespace ovrik {

namespace {

// Falls back to fixed text so that a failure message is never empty: write() takes an empty
// failure string to mean success.
std::string describe(const platform::IoError& error) {
    return error.message.empty() ? std::string("unknown error") : error.message;
}

// Whole mebibytes, rounded down: with kMaxFileBytes at 4 * 1024 * 1024 this gives "4 MiB".
std::string limitText() {
    return std::to_string(FileConfigStore::kMaxFileBytes / (1024 * 1024)) + " MiB";
}

// Universal time, so that copies sort by when they were made whatever the time zone.
std::string utcStamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    // Sixteen characters for a four-digit year, well inside the buffer; the fixed widths make the
    // names sort by time as plain text.
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// Each phrase ends a log line of the form "kept X as Y ...: <reason>"; the empty return after the
// switch is reached only for a value outside the enum.
const char* reasonText(KeptCopy::Reason reason) {
    switch (reason) {
    case KeptCopy::Reason::changedOnDisk:
        return "it changed since Ovrik last read it";
    case KeptCopy::Reason::notJson:
        return "it could not be read";
    case KeptCopy::Reason::tooLarge:
        return "it is over the size limit";
    case KeptCopy::Reason::partlyRead:
        return "reading it left parts of it out";
    case KeptCopy::Reason::replacedByImport:
        return "imported settings replace it";
    case KeptCopy::Reason::unfinishedSave:
        return "a save that did not finish had left it aside";
    }
    return "";
}

} // namespace

// Both paths are fixed here. fileURL_ is built from directoryURL_, and directoryURL_ from
// fileSystem_, so this depends on their declaration order in the class.
FileConfigStore::FileConfigStore(platform::Runtime& runtime, std::shared_ptr<platform::FileSystem> fileSystem,
                                 std::shared_ptr<platform::DirectoryWatcher> watcher, std::string directory)
    : runtime_(runtime), fileSystem_(std::move(fileSystem)), watcher_(std::move(watcher)),
      directoryURL_(directory.empty() ? fileSystem_->homeDirectory() + "/.config/ovrik"
                                      : std::move(directory)),
      fileURL_(directoryURL_ + "/config.json") {}

// Cancels the watches and the pending debounce and retry items; the callbacks also hold the store
// only weakly.
FileConfigStore::~FileConfigStore() {
    stopWatching();
}

bool FileConfigStore::fileExists() const {
    return fileSystem_->exists(fileURL_);
}

void FileConfigStore::adopt(const Config& config) {
    // An equal configuration is not announced again, so reading back what a save just wrote emits
    // no second changed.
    if (config == config_)
        return;
    config_ = config;
    // A copy, so a listener that saves again does not pull it from under the others.
    const Config adopted = config_;
    changed.emit(adopted);
}

bool FileConfigStore::save(const Config& config) {
    // Not replacing: the file on disk is judged against what the store last saw.
    return write(config, false);
}

bool FileConfigStore::replace(const Config& config) {
    // Replacing: the file on disk is judged only against the bytes about to be written.
    return write(config, true);
}

bool FileConfigStore::write(const Config& config, bool replacing) {
    // Leftovers of an earlier run are dealt with before this write changes config.json, because
    // recovery compares them with what config.json holds now.
    recoverUnfinishedSaves();
    platform::IoError ioError;
    std::string failure;
    std::optional<std::string> bytes;
    std::optional<KeptCopy> kept;
    // Every step records its reason in failure, so an empty failure after this block is the only
    // sign of success.
    if (!fileSystem_->createDirectories(directoryURL_, &ioError)) {
        failure = describe(ioError);
    } else if ((bytes = ConfigCodec::encode(config, &failure))) {
        // Asked with the new file ready to go in, so that an edit made while it was written is
        // caught too.
        const auto keep = [&](platform::FileSystem::ReplacedFile& replaced) {
            // May refuse by returning false after setting failure; kept is set only when a copy
            // was really made.
            return keepWhatIsOnDisk(replaced, *bytes, replacing, kept, failure);
        };
        // When the callback refused, the file system's ECANCELED is taken as the refusal itself
        // and is not repeated. Any other error is joined to the refusal with "; ".
        if (!fileSystem_->writeAtomicallyChecked(fileURL_, *bytes, keep, &ioError)) {
            if (failure.empty())
                failure = describe(ioError);
            else if (ioError.code != ECANCELED)
                failure += "; " + describe(ioError);
        }
    }
    if (!failure.empty()) {
        Log::config.error("failed to save config to %{public}s: %{public}s", fileURL_, failure);
        // Starts from the current status, so a problem found by reading stays. config_ is left as
        // it was and nothing is adopted.
        ConfigFileStatus next = status_;
        next.saveFailure = failure;
        // A copy can be kept and the replace still fail afterwards; the status still names the
        // copy so the user can find it.
        if (kept)
            next.keptCopy = kept;
        setStatus(std::move(next));
        return false;
    }
    // A reading that began before this write would bring back what it replaced.
    ++readGeneration_;
    // What was written becomes the baseline: the next save compares the file against exactly these
    // bytes, and may replace them without a copy.
    lastSeen_ = std::move(bytes);
    lastSeenIsWhole_ = true;
    // The file now holds exactly what was encoded, so the next clean reading has no earlier
    // complaint to take back.
    lastReadingComplained_ = false;
    // The file is ours now: nothing about it is left to report but a copy just kept, or one
    // kept earlier that the user has not seen yet.
    ConfigFileStatus next;
    next.keptCopy = kept ? kept : status_.keptCopy;
    setStatus(std::move(next));
    // Adopted after the status is set, so listeners of changed already see the cleared status.
    adopt(config);
    return true;
}

// Example: the store read A cleanly and the user then edited the file to B. B differs from
// lastSeen_, so B is kept with the reason changedOnDisk before the new bytes go in.
bool FileConfigStore::keepWhatIsOnDisk(platform::FileSystem::ReplacedFile& replaced, const std::string& bytes,
                                       bool replacing, std::optional<KeptCopy>& kept, std::string& failure) {
    platform::IoError ioError;
    // Reads the file about to be replaced, bounded so that a huge file costs no more than
    // kMaxFileBytes.
    const auto onDisk = fileSystem_->readAtMost(replaced.path(), kMaxFileBytes, &ioError);
    KeptCopy::Reason reason;
    if (!onDisk) {
        // Nothing at the path, or a parent that is not a folder: a first save, with nothing to
        // keep.
        if (ioError.code == ENOENT || ioError.code == ENOTDIR)
            return true; // nothing there to lose
        if (ioError.code != EFBIG) {
            // What cannot be read cannot be judged; it is not replaced either.
            failure = "cannot read the file there to keep a copy of it: " + describe(ioError);
            return false;
        }
        // Too large to compare, and never read whole by the store, so it is kept.
        reason = KeptCopy::Reason::tooLarge;
    } else if (replacing) {
        // An import over identical bytes loses nothing. Any other file is kept, even one the store
        // read cleanly, because lastSeen_ is not consulted here.
        if (*onDisk == bytes)
            return true;
        reason = KeptCopy::Reason::replacedByImport;
    } else if (lastSeen_ && *onDisk == *lastSeen_) {
        // Same bytes as the store last read. When that reading needed no repair, replacing them
        // loses nothing.
        if (lastSeenIsWhole_)
            return true;
        // Read before but undecodable or repaired: replacing it would drop what reading left out.
        reason = status_.problem == ConfigFileStatus::Problem::undecodable ? KeptCopy::Reason::notJson
                                                                           : KeptCopy::Reason::partlyRead;
    } else {
        // Also reached when lastSeen_ is empty, for example after a reading found no file, so
        // anything that has appeared since is kept.
        reason = KeptCopy::Reason::changedOnDisk;
    }
    // The file itself is kept: an editor still writing into it (one that saves in place) writes
    // the rest of its bytes there.
    auto path = keepBeside(
        [&](const std::string& name, platform::IoError* e) { return replaced.keep(name, e); }, failure);
    // failure is already set by keepBeside; returning false refuses the replace.
    if (!path)
        return false;
    Log::config.notice("kept %{public}s as %{public}s before saving over it: %{public}s", fileURL_, *path,
                       reasonText(reason));
    // Set only after keepBeside succeeded.
    kept = KeptCopy{*path, reason};
    return true;
}

// The stamp is taken once, so every try shares one second. Names run <base>.bak, <base>-2.bak, up
// to <base>-100.bak; only EEXIST moves on to the next one.
std::optional<std::string>
FileConfigStore::keepBeside(const std::function<bool(const std::string&, platform::IoError*)>& keepAs,
                            std::string& failure) {
    const std::string base = fileURL_ + "." + utcStamp(runtime_.clock().wallNow());
    // More than a handful of saves over changed files within one second is not a person.
    constexpr int kMostPerSecond = 100;
    for (int n = 1; n <= kMostPerSecond; ++n) {
        // n = 1 adds no suffix; n = 3 gives "config.json.<stamp>-3.bak".
        const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".bak";
        platform::IoError ioError;
        if (keepAs(path, &ioError))
            return path;
        // Any error other than a name already taken ends the search with that error.
        if (ioError.code != EEXIST) {
            failure = "cannot keep a copy of the file there first: " + describe(ioError);
            return std::nullopt;
        }
    }
    failure = "cannot keep a copy of the file there first: every name for this second is taken";
    return std::nullopt;
}

void FileConfigStore::recoverUnfinishedSaves() {
    // Runs once per store, even when it fails partway; later writes and reloads skip it.
    if (std::exchange(unfinishedSavesRecovered_, true))
        return;
    std::optional<std::string> inPlace;
    bool inPlaceRead = false;
    for (const auto& left : fileSystem_->leftoverTemporaries(fileURL_)) {
        platform::IoError ioError;
        const auto bytes = fileSystem_->readAtMost(left, kMaxFileBytes, &ioError);
        // config.json is read at most once, and only when a leftover exists. When it cannot be
        // read, inPlace is empty and only empty leftovers are removed.
        if (!inPlaceRead) {
            inPlace = fileSystem_->readAtMost(fileURL_, kMaxFileBytes);
            inPlaceRead = true;
        }
        // Nothing in it, or nothing config.json does not hold: nothing to lose.
        if (bytes && (bytes->empty() || bytes == inPlace)) {
            fileSystem_->remove(left);
            continue;
        }
        std::string failure;
        // Moved, not copied, so the leftover no longer sits under its temporary name. A leftover
        // that could not be read is kept too.
        auto path = keepBeside([&](const std::string& name,
                                   platform::IoError* e) { return fileSystem_->moveAside(left, name, e); },
                               failure);
        // A leftover that cannot be kept stays where it is and is logged; the remaining leftovers
        // are still handled.
        if (!path) {
            Log::config.error("could not keep %{public}s, left by a save that did not finish: %{public}s",
                              left, failure);
            continue;
        }
        Log::config.notice("kept %{public}s as %{public}s: %{public}s", left, *path,
                           reasonText(KeptCopy::Reason::unfinishedSave));
        // Each kept leftover overwrites the status's copy, so with several leftovers only the last
        // is reported, though each one is logged.
        ConfigFileStatus next = status_;
        next.keptCopy = KeptCopy{*path, KeptCopy::Reason::unfinishedSave};
        setStatus(std::move(next));
    }
}

void FileConfigStore::setStatus(ConfigFileStatus status) {
    // fileStatusChanged is emitted only when the status really differs.
    if (status == status_)
        return;
    status_ = std::move(status);
    fileStatusChanged.emit();
}

void FileConfigStore::forgetKeptCopy() {
    // With no copy noted, nothing changes and nothing is emitted.
    if (!status_.keptCopy)
        return;
    ConfigFileStatus next = status_;
    next.keptCopy.reset();
    setStatus(std::move(next));
}

bool FileConfigStore::createDefaultIfMissing() {
    if (fileExists())
        return false;
    Log::config.info("no config file at %{public}s; generating a default one", fileURL_);
    // Goes through save(), so a file that appears between the check and the write is kept as
    // changedOnDisk rather than lost.
    return save(Config::defaultValue());
}

// Static and touches no member, so reloadInBackground can run it off the main queue with only the
// file system and the path.
FileConfigStore::Reading FileConfigStore::read(const platform::FileSystem& files, const std::string& file) {
    // Starts as missing, so a not-found or not-a-folder error leaves it that way.
    Reading reading{Reading::Outcome::missing, {}, {}, {}, {}, {}};
    platform::IoError ioError;
    reading.bytes = files.readAtMost(file, kMaxFileBytes, &ioError);
    if (!reading.bytes) {
        if (ioError.code == EFBIG) {
            reading.outcome = Reading::Outcome::tooLarge;
            // Measured separately so the status can show how far over the limit the file is.
            reading.size = files.fileSize(file);
        } else if (ioError.code != ENOENT && ioError.code != ENOTDIR) {
            reading.outcome = Reading::Outcome::unreadable;
            reading.ioError = describe(ioError);
        }
        return reading;
    }
    // Decoding may succeed with repairs listed in report; only a null config counts as
    // undecodable.
    reading.config = ConfigCodec::decode(*reading.bytes, &reading.report);
    reading.outcome = reading.config ? Reading::Outcome::decoded : Reading::Outcome::undecodable;
    return reading;
}

// Every outcome builds a fresh status, so a problem from an earlier reading does not outlive one
// that reads differently. The note of a kept copy carries over only when the file is missing or is
// read whole.
void FileConfigStore::apply(const Reading& reading) {
    using Problem = ConfigFileStatus::Problem;
    // Anything a reading has to report takes the place of the note about an earlier copy.
    ConfigFileStatus next;
    // A failed save leaves the file as it was: reading it again (a copy made beside it wakes the
    // watch) does not make the failure untrue.
    if (reading.bytes && reading.bytes == lastSeen_)
        next.saveFailure = status_.saveFailure;
    // Even a failed reading moves the baseline: a missing file leaves lastSeen_ empty, so a later
    // save over whatever appears there keeps it.
    lastSeen_ = reading.bytes;
    // Set back only by a decoded reading with no repairs.
    lastSeenIsWhole_ = false;
    // Assumes a complaint; only the decoded case below can clear it.
    const bool complainedBefore = std::exchange(lastReadingComplained_, true);
    switch (reading.outcome) {
    case Reading::Outcome::missing:
        // Missing is not marked as a problem in the status, and the configuration in force stays.
        Log::config.info("no config file at %{public}s; keeping current config", fileURL_);
        next.keptCopy = status_.keptCopy;
        setStatus(std::move(next));
        return;
    case Reading::Outcome::unreadable:
        // The file is there: saying it is missing would send the user looking in the wrong place.
        Log::config.error("could not read config file at %{public}s (%{public}s); keeping current config",
                          fileURL_, reading.ioError);
        next.problem = Problem::unreadable;
        next.detail = reading.ioError;
        setStatus(std::move(next));
        return;
    case Reading::Outcome::tooLarge:
        Log::config.error("config file at %{public}s is larger than %{public}s; keeping current config",
                          fileURL_, limitText());
        next.problem = Problem::tooLarge;
        // Filled only when fileSize succeeded.
        next.size = reading.size;
        setStatus(std::move(next));
        return;
    case Reading::Outcome::undecodable:
        Log::config.error("failed to decode config: %{public}s; keeping current config",
                          reading.report.error);
        next.problem = Problem::undecodable;
        next.detail = reading.report.error;
        // Where decoding stopped, so the user can find the spot in the file.
        next.line = reading.report.line;
        next.column = reading.report.column;
        setStatus(std::move(next));
        return;
    case Reading::Outcome::decoded:
        // Each reading names what it repaired, once: the file may have changed in between.
        for (const auto& repair : reading.report.repairs)
            Log::config.error("in %{public}s, %{public}s", fileURL_, repair.describe());
        // Example: two repairs mean the reading is not whole. They are logged again at every
        // reading, and a save over these same bytes keeps them as partlyRead.
        lastSeenIsWhole_ = reading.report.repairs.empty();
        lastReadingComplained_ = !lastSeenIsWhole_;
        // Only the first clean reading after a complaint says so.
        if (complainedBefore && lastSeenIsWhole_)
            Log::config.notice("config file %{public}s reads cleanly again", fileURL_);
        next.repairs = reading.report.repairs;
        if (lastSeenIsWhole_)
            next.keptCopy = status_.keptCopy;
        setStatus(std::move(next));
        // The status is set before adopting, as in write().
        adopt(*reading.config);
        return;
    }
}

void FileConfigStore::reload() {
    recoverUnfinishedSaves();
    // Synchronous; bumping the generation drops any background reading still in flight, so it
    // cannot overwrite this one.
    ++readGeneration_;
    apply(read(*fileSystem_, fileURL_));
}

void FileConfigStore::reloadInBackground() {
    // The serial queue is made on first use, so background readings never overlap one another.
    if (!readQueue_)
        readQueue_ = runtime_.makeSerialQueue("config.read");
    const uint64_t generation = ++readGeneration_;
    std::weak_ptr<FileConfigStore> weak = weak_from_this();
    platform::Queue& main = runtime_.main();
    // Captures the file-system pointer and the path, not the store, so the reading uses nothing of
    // the store off the main thread.
    readQueue_->async([weak, &main, files = fileSystem_, file = fileURL_, generation] {
        auto reading = std::make_shared<Reading>(read(*files, file));
        main.async([weak, reading, generation] {
            auto self = weak.lock();
            // Dropped when the store is gone, or when a save, a reload, stopWatching or a later
            // background reading has bumped the generation since this one began.
            if (!self || self->readGeneration_ != generation)
                return;
            const Config before = self->config_;
            self->apply(*reading);
            // A hand edit takes effect without a word from the program: the log says it did.
            if (self->config_ != before)
                Log::config.notice("applied the changes in %{public}s", self->fileURL_);
        });
    });
}

// Used for the folder a linked config.json leads to. The weak capture keeps the watch from keeping
// the store alive.
std::unique_ptr<platform::DirectoryWatch> FileConfigStore::watchFolder(const std::string& folder) {
    std::weak_ptr<FileConfigStore> weak = weak_from_this();
    return watcher_->watch(folder, [weak] {
        if (auto self = weak.lock()) {
            // The link may have been pointed elsewhere, or made, or replaced by a file.
            self->watchLinkTarget();
            self->scheduleReload();
        }
    });
}

namespace {
// "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives "/".
std::string parentOf(const std::string& folder) {
    const auto slash = folder.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : folder.substr(0, slash);
}
} // namespace

bool FileConfigStore::followFolder() {
    const std::string before = watchedFolder_;
    bool changed = false;
    const bool failedBefore = !unwatchable_.empty();
    std::string unwatchable;
    bool settled = false;
    // Bounded: a folder made or removed while a watch is being set up is found by looking again.
    for (int round = 0; round < 16 && !settled; ++round) {
        std::string wanted = directoryURL_;
        // Example: with "/h/.config/ovrik" missing and "/h/.config" present, wanted is
        // "/h/.config".
        while (wanted != "/" && !fileSystem_->isDirectory(wanted))
            wanted = parentOf(wanted);
        unwatchable.clear();
        bool vanished = false;
        bool rewatched = false;
        for (std::string folder = wanted;; folder = parentOf(folder)) {
            // The existing watch is kept unless the watcher reports that its folder has left its
            // place.
            if (source_ && folder == watchedFolder_ && !source_->folderLeft())
                break; // watched already
            std::weak_ptr<FileConfigStore> weak = weak_from_this();
            auto watch = watcher_->watch(folder, [weak] {
                if (auto self = weak.lock())
                    self->folderChanged();
            });
            // The new watch is made before the old one is cancelled.
            if (watch) {
                if (source_)
                    source_->cancel();
                source_ = std::move(watch);
                watchedFolder_ = folder;
                rewatched = changed = true;
                break;
            }
            if (!fileSystem_->isDirectory(folder)) {
                vanished = true; // gone meanwhile: not a failure, look again
                break;
            }
            // Permissions, or the system's limit on watches: the folder above stands in for it,
            // so that a change there (the folder made readable, made again) brings it back.
            if (unwatchable.empty())
                unwatchable = folder;
            // Even the root could not be watched: no watch at all, and missesAWatch sends the
            // timer to try again.
            if (folder == "/") {
                if (source_) {
                    source_->cancel();
                    changed = true;
                }
                source_.reset();
                watchedFolder_.clear();
                break;
            }
        }
        // A new watch is looked at once more: what was made below it meanwhile went unseen.
        settled = !vanished && !rewatched && (!source_ || !source_->folderLeft());
    }
    // Only the lowest folder that failed is remembered; it clears once a whole round watches
    // without failing.
    unwatchable_ = unwatchable;
    if (!unwatchable_.empty()) {
        // Logged only on the first failure, not on every retry.
        if (!failedBefore) {
            Log::config.error("unable to watch config directory at %{public}s", directoryURL_);
            if (source_)
                Log::config.info("watching %{public}s meanwhile; trying again when it changes",
                                 watchedFolder_);
        }
    } else if (failedBefore && watchedFolder_ == directoryURL_) {
        Log::config.info("config directory %{public}s can be watched again", directoryURL_);
    } else if (watchedFolder_ != before) {
        if (watchedFolder_ == directoryURL_ && !before.empty())
            Log::config.info("config directory %{public}s is back; watching it again", directoryURL_);
        else if (watchedFolder_ != directoryURL_ && !watchedFolder_.empty())
            Log::config.info("config directory %{public}s is missing; watching %{public}s until it is made",
                             directoryURL_, watchedFolder_);
    }
    // Depends on source_, so it runs after the main watch is settled.
    followLinkFolders();
    // Still changing after all those looks: the timer looks again.
    if (missesAWatch() || (watching_ && !settled))
        scheduleWatchRetry();
    return changed;
}

void FileConfigStore::folderChanged() {
    // Taken before followFolder, which may move the watch.
    const bool wasWatchingTheFolder = watchedFolder_ == directoryURL_;
    followFolder();
    // Above the folder, only its coming back matters: the rest of what happens there is not ours.
    if (!wasWatchingTheFolder && watchedFolder_ != directoryURL_)
        return;
    // The link may have been pointed elsewhere, or made, or replaced by a file.
    watchLinkTarget();
    scheduleReload();
}

void FileConfigStore::followLinkFolders() {
    std::set<std::string> wanted;
    // With no main watch, wanted stays empty and every link-folder watch is cancelled. A folder
    // equal to watchedFolder_ is skipped because source_ already sees it.
    if (source_)
        for (auto& folder : fileSystem_->linkFolders(directoryURL_))
            if (folder != watchedFolder_)
                wanted.insert(std::move(folder));
    std::erase_if(linkFolderSources_, [&](auto& entry) {
        if (wanted.count(entry.first))
            return false;
        entry.second->cancel();
        return true;
    });
    // Forgets failures for folders no longer on the way, so they are logged again if they return.
    std::erase_if(unwatchableLinkFolders_, [&](const std::string& folder) { return !wanted.count(folder); });
    for (const auto& folder : wanted) {
        if (linkFolderSources_.count(folder))
            continue;
        std::weak_ptr<FileConfigStore> weak = weak_from_this();
        auto watch = watcher_->watch(folder, [weak] {
            if (auto self = weak.lock())
                self->linkFolderChanged();
        });
        if (!watch) {
            // True only for a first failure, so each folder is logged once until it is watched.
            if (unwatchableLinkFolders_.insert(folder).second)
                Log::config.error(
                    "unable to watch %{public}s, which holds a link on the way to config directory "
                    "%{public}s; trying again when it changes",
                    folder, directoryURL_);
            continue;
        }
        // Zero means the folder had not failed before. A folder that failed and now works is
        // watched without a new log line.
        if (unwatchableLinkFolders_.erase(folder) == 0)
            Log::config.info(
                "config directory %{public}s is reached through a link in %{public}s; watching that "
                "folder too",
                directoryURL_, folder);
        linkFolderSources_[folder] = std::move(watch);
    }
}

void FileConfigStore::linkFolderChanged() {
    // Only a link pointed elsewhere matters here: then the folder is another one, and read.
    if (!followFolder())
        return;
    // Runs only when followFolder moved the watch to another folder.
    watchLinkTarget();
    scheduleReload();
}

bool FileConfigStore::missesAWatch() const {
    // True while watching and some wanted watch is absent: no main watch, a main folder that has
    // left, a failed folder, a failed link folder, or a link target folder without a watch.
    return watching_ && (!source_ || source_->folderLeft() || !unwatchable_.empty() ||
                         !unwatchableLinkFolders_.empty() || (!targetFolder_.empty() && !targetSource_));
}

void FileConfigStore::scheduleWatchRetry() {
    // At most one retry is pending; the item clears itself when it runs.
    if (retryWorkItem_)
        return;
    std::weak_ptr<FileConfigStore> weak = weak_from_this();
    retryWorkItem_ = platform::makeWorkItem([weak] {
        if (auto self = weak.lock())
            self->retryWatches();
    });
    runtime_.main().asyncAfter(watchRetryInterval, retryWorkItem_);
}

void FileConfigStore::retryWatches() {
    // Cleared first, so the calls below can schedule the next retry.
    retryWorkItem_.reset();
    if (!watching_)
        return;
    const bool wasWatchingTheFolder = watchedFolder_ == directoryURL_;
    const bool targetWasWatched = targetSource_ != nullptr;
    followFolder();
    watchLinkTarget();
    // What changed while nothing watched it is read now.
    if ((!wasWatchingTheFolder && watchedFolder_ == directoryURL_) || (!targetWasWatched && targetSource_))
        scheduleReload();
    if (missesAWatch())
        scheduleWatchRetry();
}

void FileConfigStore::startWatching() {
    // Reads the option from the configuration in force, so before any reading or save it sees a
    // default-constructed Config. Nothing here reacts to the option changing later.
    if (!config_.options.hotReloadConfig || watching_)
        return;
    watching_ = true;
    followFolder();
    watchLinkTarget();
}

void FileConfigStore::watchLinkTarget() {
    if (!watching_)
        return;
    std::string folder;
    if (auto target = fileSystem_->linkTarget(fileURL_)) {
        const auto slash = target->rfind('/');
        // Example: a target "/d/dots/config.json" gives "/d/dots"; "config.json" without a slash
        // gives directoryURL_, which is cleared below; "/x" gives "/".
        folder = slash == std::string::npos ? directoryURL_ : slash == 0 ? "/" : target->substr(0, slash);
    }
    // The configuration folder is already watched through source_, so no second watch is made.
    if (folder == directoryURL_)
        folder.clear();
    // A watch that failed is tried again at every change here.
    if (folder == targetFolder_ && (targetSource_ || folder.empty()))
        return;
    // On a new folder, the old watch is dropped and the folder gets its own one-time error log.
    if (folder != targetFolder_) {
        if (targetSource_) {
            targetSource_->cancel();
            targetSource_.reset();
        }
        targetFolder_ = folder;
        targetUnwatchable_ = false;
    }
    // Not a link, or a link within the configuration folder: there is nothing extra to watch.
    if (folder.empty())
        return;
    targetSource_ = watchFolder(folder);
    if (targetSource_) {
        Log::config.info("config file %{public}s leads to %{public}s; watching that folder too", fileURL_,
                         folder);
        targetUnwatchable_ = false;
    } else if (!std::exchange(targetUnwatchable_, true)) {
        Log::config.error("unable to watch %{public}s, where config file %{public}s leads; trying again when "
                          "something changes",
                          folder, fileURL_);
    }
    if (missesAWatch())
        scheduleWatchRetry();
}

void FileConfigStore::stopWatching() {
    // Bumped first, so a background reading already queued is dropped. reload() and save() keep
    // working after this; only watching and pending work stop.
    ++readGeneration_;
    if (debounceWorkItem_) {
        debounceWorkItem_->cancel();
        debounceWorkItem_.reset();
    }
    if (retryWorkItem_) {
        retryWorkItem_->cancel();
        retryWorkItem_.reset();
    }
    watching_ = false;
    if (source_) {
        source_->cancel();
        source_.reset();
    }
    watchedFolder_.clear();
    unwatchable_.clear();
    for (auto& [folder, watch] : linkFolderSources_)
        watch->cancel();
    linkFolderSources_.clear();
    unwatchableLinkFolders_.clear();
    if (targetSource_) {
        targetSource_->cancel();
        targetSource_.reset();
    }
    targetFolder_.clear();
    targetUnwatchable_ = false;
}

void FileConfigStore::scheduleReload() {
    // Each event cancels the pending item and starts reloadDebounce over. With events 100 ms apart
    // the reload keeps moving back, and it runs 150 ms after the last event.
    if (debounceWorkItem_)
        debounceWorkItem_->cancel();
    std::weak_ptr<FileConfigStore> weak = weak_from_this();
    debounceWorkItem_ = platform::makeWorkItem([weak] {
        if (auto self = weak.lock())
            self->reloadInBackground();
    });
    runtime_.main().asyncAfter(reloadDebounce, debounceWorkItem_);
}

} // namespace ovrik
