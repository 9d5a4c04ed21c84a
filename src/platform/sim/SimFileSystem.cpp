/*
 * Keeps the whole tree as shared nodes under root_, each given a fresh id, so identity survives
 * moves and is never shared by a node made again at the same path. Each public operation turns its
 * path into a Location through resolve, which walks components, follows links and handles "." and
 * "..". It then checks injected failures, existence, kind and owner bits before changing entries.
 * Each change calls notify on the affected folders, which synchronously runs the listeners
 * registered for those folders' ids. read, copyFile, the atomic writes, write, createDirectories,
 * remove and moveAside journal their call before any check, so failed calls are recorded too.
 */
#include "platform/sim/SimFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace ovrik::sim {

// Stored as a plain int in Node::kind.
enum Kind { kFile, kFolder, kLink };

struct SimFileSystem::Node {
    uint64_t id = 0;
    int kind = kFile;
    unsigned mode = 0644;
    std::string data;                       // file contents
    std::string target;                     // link target
    // A std::map, so list returns names sorted.
    std::map<std::string, NodePtr> entries; // folder entries
};

// Where a path leads: the folder that holds (or would hold) the last component, and the entry
// itself when there is one.
struct SimFileSystem::Location {
    NodePtr parent;
    std::string name;
    NodePtr node;
    // Empty when the Location names a folder reached through "/" or "..", which has no parent.
    std::string folderPath; // of `parent`, links resolved, ending in "/"
};

namespace {

// More than 40 links followed within one resolve gives ELOOP, which ends cycles such as a link
// that points at itself.
constexpr int kMaxLinkHops = 40;

// Empty components are dropped: "//a///b/" gives {"a", "b"}, and "/" or "" gives nothing. Because
// leading slashes vanish, "a/b" splits the same as "/a/b".
std::deque<std::string> components(const std::string& path) {
    std::deque<std::string> out;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        if (j > i)
            out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Always returns false, so callers can write `return setError(...)`, or use a comma expression
// where they return an optional.
bool setError(platform::IoError* error, int code) {
    if (error)
        *error = {code, std::strerror(code)};
    return false;
}

} // namespace

SimFileSystem::SimFileSystem(std::string home) : home_(std::move(home)), root_(makeNode(kFolder, 0755)) {
    // The home folder exists, as it does for a real user.
    createDirectories(home_);
    // createDirectories journaled the home folder's creation; clearing leaves the journal empty
    // for the test's own calls.
    journal_.clear();
}

SimFileSystem::~SimFileSystem() = default;

// Ids start at 1 and are never reused, which is what lets listeners tell a recreated folder from
// the old one.
SimFileSystem::NodePtr SimFileSystem::makeNode(int kind, unsigned mode) {
    auto node = std::make_shared<Node>();
    node->id = nextId_++;
    node->kind = kind;
    node->mode = mode;
    return node;
}

// A path that does not start with '/' fails with ENOENT. A missing last component still succeeds,
// with a null node and the parent where a create would put it; a missing or non-folder component
// earlier fails with ENOENT or ENOTDIR. A link's target components are pushed in front of the
// rest: for /a/l pointing at "../b" and the path /a/l/x, the rest becomes "..", "b", "x" from /a,
// ending at /b/x.
std::optional<SimFileSystem::Location> SimFileSystem::resolve(const std::string& path, bool followLast,
                                                              int* err,
                                                              std::vector<std::string>* linkFolders) const {
    if (path.empty() || path.front() != '/') {
        *err = ENOENT;
        return std::nullopt;
    }
    std::deque<std::string> rest = components(path);
    // Parallel stacks of the folders walked and their names; names[0] is "" so that the root's
    // path comes out as "/".
    std::vector<NodePtr> folders{root_};
    std::vector<std::string> names{""};
    // For names {"", "home", "user"} this gives "/home/user/".
    auto pathOfFolder = [&] {
        std::string out;
        for (size_t i = 1; i < names.size(); ++i)
            out += "/" + names[i];
        return out + "/";
    };
    int hops = 0;
    while (!rest.empty()) {
        std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            // ".." at the root stays at the root.
            if (folders.size() > 1) {
                folders.pop_back();
                names.pop_back();
            }
            continue;
        }
        const NodePtr& folder = folders.back();
        auto it = folder->entries.find(name);
        if (it == folder->entries.end()) {
            if (rest.empty())
                return Location{folder, name, nullptr, pathOfFolder()};
            *err = ENOENT;
            return std::nullopt;
        }
        NodePtr node = it->second;
        // A link as the last component is followed only when followLast is set, so remove, rename
        // and isSymlink act on the link itself.
        if (node->kind == kLink && (!rest.empty() || followLast)) {
            if (++hops > kMaxLinkHops) {
                *err = ELOOP;
                return std::nullopt;
            }
            // Records the folder holding the link, without its trailing slash except for "/", once
            // each.
            if (linkFolders) {
                std::string holder = pathOfFolder();
                if (holder.size() > 1)
                    holder.pop_back();
                if (std::find(linkFolders->begin(), linkFolders->end(), holder) == linkFolders->end())
                    linkFolders->push_back(holder);
            }
            auto target = components(node->target);
            // An absolute target restarts from the root; a relative one continues from the folder
            // that holds the link.
            if (!node->target.empty() && node->target.front() == '/') {
                folders.resize(1);
                names.resize(1);
            }
            rest.insert(rest.begin(), target.begin(), target.end());
            continue;
        }
        if (rest.empty())
            return Location{folder, name, node, pathOfFolder()};
        // Only a folder can have further components after it.
        if (node->kind != kFolder) {
            *err = ENOTDIR;
            return std::nullopt;
        }
        folders.push_back(node);
        names.push_back(name);
    }
    // The path names a folder reached through "/" or "..".
    return Location{nullptr, {}, folders.back(), {}};
}

// times 0 means no failure is armed; a negative count is never decremented, so the failure lasts
// until cleared. failures_ is mutable so const reads can consume a failure.
bool SimFileSystem::failInjected(Operation op, platform::IoError* error) const {
    auto it = failures_.find(op);
    if (it == failures_.end() || it->second.times == 0)
        return false;
    if (it->second.times > 0)
        --it->second.times;
    // The comma discards setError's false: the injected failure reports true.
    return setError(error, it->second.code), true;
}

// Replaces any failure armed earlier for the same operation.
void SimFileSystem::injectFailure(Operation op, int code, int times) {
    failures_[op] = {code, times};
}

void SimFileSystem::clearFailure(Operation op) {
    failures_.erase(op);
}

// Listeners match by folder id, not path, so a moved folder keeps its listeners. The callbacks are
// copied out before any runs, so a listener that adds or removes listeners does not disturb the
// loop over listeners_.
void SimFileSystem::notify(const Node& folder) {
    std::vector<std::function<void()>> due;
    for (auto& [token, l] : listeners_)
        if (l.folderId == folder.id)
            due.push_back(l.callback);
    for (auto& f : due)
        f();
}

// The last link is not followed, so a dangling link still exists.
bool SimFileSystem::exists(const std::string& path) const {
    int err = 0;
    auto at = resolve(path, false, &err);
    return at && at->node;
}

bool SimFileSystem::isDirectory(const std::string& path) const {
    int err = 0;
    auto at = resolve(path, true, &err);
    return at && at->node && at->node->kind == kFolder;
}

std::optional<std::string> SimFileSystem::read(const std::string& path, platform::IoError* error) const {
    journal_.push_back("read " + path);
    if (failInjected(Operation::read, error))
        return std::nullopt;
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at)
        return setError(error, err), std::nullopt;
    if (!at->node)
        return setError(error, ENOENT), std::nullopt;
    if (at->node->kind == kFolder)
        return setError(error, EISDIR), std::nullopt;
    // Only the owner read bit is looked at.
    if (!(at->node->mode & 0400))
        return setError(error, EACCES), std::nullopt;
    return at->node->data;
}

// Unlike read, it neither journals, consults injected failures nor checks the read bit.
std::optional<std::uint64_t> SimFileSystem::fileSize(const std::string& path,
                                                     platform::IoError* error) const {
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at)
        return setError(error, err), std::nullopt;
    if (!at->node)
        return setError(error, ENOENT), std::nullopt;
    if (at->node->kind == kFolder)
        return setError(error, EISDIR), std::nullopt;
    return at->node->data.size();
}

bool SimFileSystem::copyFile(const std::string& from, const std::string& to, platform::IoError* error) {
    journal_.push_back("copyFile " + from + " " + to);
    if (failInjected(Operation::copyFile, error))
        return false;
    int err = 0;
    auto source = resolve(from, true, &err);
    if (!source)
        return setError(error, err);
    if (!source->node)
        return setError(error, ENOENT);
    if (source->node->kind == kFolder)
        return setError(error, EISDIR);
    if (!(source->node->mode & 0400))
        return setError(error, EACCES);
    // The target's last link is not followed: any existing entry there, a link included, gives
    // EEXIST.
    auto target = resolve(to, false, &err);
    if (!target)
        return setError(error, err);
    // A null parent means `to` names the root or a folder reached through "..".
    if (target->node || !target->parent)
        return setError(error, EEXIST);
    if (!(target->parent->mode & 0200))
        return setError(error, EACCES);
    // The copy is a new node with the source's mode, so the two never share changes.
    auto copy = makeNode(kFile, source->node->mode);
    copy->data = source->node->data;
    target->parent->entries[target->name] = copy;
    notify(*target->parent);
    return true;
}

bool SimFileSystem::writeAtomically(const std::string& path, std::string_view data,
                                    platform::IoError* error) {
    return replace(path, data, nullptr, error);
}

bool SimFileSystem::writeAtomicallyChecked(const std::string& path, std::string_view data,
                                           const ReplaceCheck& check, platform::IoError* error) {
    return replace(path, data, &check, error);
}

// Serves both atomic writes and journals both as "writeAtomically". The temporary name is
// ".<name>.tmp-<n>" with n from a counter: the first replacement of /home/user/cfg uses
// "/home/user/.cfg.tmp-1".
bool SimFileSystem::replace(const std::string& path, std::string_view data, const ReplaceCheck* check,
                            platform::IoError* error) {
    journal_.push_back("writeAtomically " + path);
    if (failInjected(Operation::writeAtomically, error))
        return false;
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at)
        return setError(error, err);
    // A null parent means the path resolved to a folder through "/" or "..".
    if (!at->parent)
        return setError(error, EISDIR);
    if (at->node && at->node->kind == kFolder)
        return setError(error, EISDIR);
    if (!(at->parent->mode & 0200))
        return setError(error, EACCES);
    // A temporary entry appears next to the file and is then renamed over it, as on disk: the
    // folder's listeners see it first and may change the file in place meanwhile.
    auto replacement = makeNode(kFile, at->node ? at->node->mode : 0644);
    replacement->data = std::string(data);
    const std::string tempName = "." + at->name + ".tmp-" + std::to_string(++tempCounter_);
    auto& entries = at->parent->entries;
    entries[tempName] = replacement;
    notify(*at->parent);
    // Without a check the temporary entry is renamed over the name, and listeners are told a
    // second time.
    if (!check) {
        entries.erase(tempName);
        entries[at->name] = replacement;
        notify(*at->parent);
        return true;
    }
    // Swapped in one step, as the real one does where the file system can: the check reads
    // whatever was in place at that moment, under the temporary name, and keeps it by a rename.
    auto inPlace = entries.find(at->name);
    // Nothing is in place (a listener may have removed it after the first notify), so the
    // replacement is simply installed.
    if (inPlace == entries.end()) {
        entries.erase(tempName);
        entries[at->name] = replacement;
        notify(*at->parent);
        return true;
    }
    // The swap: the replacement takes the name and the old node moves to the temporary name, which
    // is where the check finds it.
    const NodePtr was = inPlace->second;
    inPlace->second = replacement;
    entries[tempName] = was;
    const auto holds = [&](const std::string& name, const NodePtr& node) {
        auto it = entries.find(name);
        return it != entries.end() && it->second == node;
    };
    // keep moves the old file from the temporary path to `keptAs` through moveAside, which
    // journals and can fail by injection. Once one call succeeds, later calls return true without
    // moving anything.
    struct Swapped : ReplacedFile {
        SimFileSystem& files;
        std::string at;
        bool kept = false;
        Swapped(SimFileSystem& f, std::string p) : files(f), at(std::move(p)) {}
        const std::string& path() const override { return at; }
        bool keep(const std::string& keptAs, platform::IoError* e) override {
            kept = kept || files.moveAside(at, keptAs, e);
            return kept;
        }
    } swapped(*this, at->folderPath + tempName);
    // A kept old file counts as success even when the check returns false.
    const bool allowed = (*check)(swapped);
    if (swapped.kept || allowed) {
        // Only the file swapped out goes, and only when it was not kept.
        if (!swapped.kept && holds(tempName, was))
            entries.erase(tempName);
        notify(*at->parent);
        return true;
    }
    // Refused: what was there goes back, unless another file took the place of the new one.
    if (!holds(tempName, was))
        return setError(error, ECANCELED);
    // Some other entry has taken the real name: the old file stays at the temporary path, which
    // the message names.
    if (entries.count(at->name) && !holds(at->name, replacement)) {
        if (error)
            *error = {EBUSY,
                      "another program put its own file in place meanwhile; the one that was there is at " +
                          swapped.at};
        return false;
    }
    // The old file returns under its name and the temporary entry goes, but the call still fails
    // with ECANCELED.
    entries[at->name] = was;
    entries.erase(tempName);
    return setError(error, ECANCELED);
}

// Writes in place when the file exists, keeping its node, id and mode, and then needs the file's
// own write bit. A new file is made 0644 and needs the folder's write bit. Links are followed.
bool SimFileSystem::write(const std::string& path, std::string_view data, platform::IoError* error) {
    journal_.push_back("write " + path);
    if (failInjected(Operation::write, error))
        return false;
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at)
        return setError(error, err);
    if (!at->parent || (at->node && at->node->kind == kFolder))
        return setError(error, EISDIR);
    if (at->node) {
        if (!(at->node->mode & 0200))
            return setError(error, EACCES);
        at->node->data = std::string(data);
    } else {
        if (!(at->parent->mode & 0200))
            return setError(error, EACCES);
        auto file = makeNode(kFile, 0644);
        file->data = std::string(data);
        at->parent->entries[at->name] = file;
    }
    notify(*at->parent);
    return true;
}

// Resolves growing prefixes one by one: "/a/b" checks "/a" and then "/a/b", following links.
// Existing folders are skipped; an existing non-folder gives ENOTDIR. Folders made before a later
// failure stay, each having notified its parent.
bool SimFileSystem::createDirectories(const std::string& path, platform::IoError* error) {
    journal_.push_back("createDirectories " + path);
    if (failInjected(Operation::createDirectories, error))
        return false;
    std::string prefix;
    for (const auto& name : components(path)) {
        prefix += "/" + name;
        int err = 0;
        auto at = resolve(prefix, true, &err);
        if (!at)
            return setError(error, err);
        if (at->node) {
            if (at->node->kind != kFolder)
                return setError(error, ENOTDIR);
            continue;
        }
        if (!(at->parent->mode & 0200))
            return setError(error, EACCES);
        at->parent->entries[at->name] = makeNode(kFolder, 0755);
        notify(*at->parent);
    }
    return true;
}

// The last link is not followed, so a link is removed and its target left. The root gives EBUSY; a
// non-empty folder gives ENOTEMPTY.
bool SimFileSystem::remove(const std::string& path, platform::IoError* error) {
    journal_.push_back("remove " + path);
    if (failInjected(Operation::remove, error))
        return false;
    int err = 0;
    auto at = resolve(path, false, &err);
    if (!at)
        return setError(error, err);
    if (!at->node)
        return setError(error, ENOENT);
    if (!at->parent)
        return setError(error, EBUSY);
    if (!(at->parent->mode & 0200))
        return setError(error, EACCES);
    if (at->node->kind == kFolder && !at->node->entries.empty())
        return setError(error, ENOTEMPTY);
    NodePtr gone = at->node;
    at->parent->entries.erase(at->name);
    notify(*at->parent);
    // A removed folder's own listeners are told once more.
    if (gone->kind == kFolder)
        notify(*gone);
    return true;
}

// The target is stored as given and never checked, so the link may dangle or form a cycle.
bool SimFileSystem::symlink(const std::string& target, const std::string& linkPath,
                            platform::IoError* error) {
    int err = 0;
    auto at = resolve(linkPath, false, &err);
    if (!at)
        return setError(error, err);
    if (at->node || !at->parent)
        return setError(error, EEXIST);
    if (!(at->parent->mode & 0200))
        return setError(error, EACCES);
    auto link = makeNode(kLink, 0777);
    link->target = target;
    at->parent->entries[at->name] = link;
    notify(*at->parent);
    return true;
}

// Neither end's last link is followed. Renaming an entry onto itself succeeds and changes nothing.
// A folder may replace only an empty folder, and a file only a file; otherwise it fails with
// ENOTEMPTY, EISDIR or ENOTDIR. The node replaced at `to` is dropped.
bool SimFileSystem::rename(const std::string& from, const std::string& to, platform::IoError* error) {
    int err = 0;
    auto src = resolve(from, false, &err);
    if (!src)
        return setError(error, err);
    if (!src->node || !src->parent)
        return setError(error, ENOENT);
    auto dst = resolve(to, false, &err);
    if (!dst)
        return setError(error, err);
    if (!dst->parent)
        return setError(error, EBUSY);
    if (!(src->parent->mode & 0200) || !(dst->parent->mode & 0200))
        return setError(error, EACCES);
    if (dst->node == src->node)
        return true;
    // Both folders with `to` non-empty gives ENOTEMPTY; a non-folder onto a folder gives EISDIR.
    if (dst->node && dst->node->kind == kFolder &&
        (src->node->kind != kFolder || !dst->node->entries.empty()))
        return setError(error, dst->node->kind == kFolder && src->node->kind == kFolder ? ENOTEMPTY : EISDIR);
    if (dst->node && dst->node->kind != kFolder && src->node->kind == kFolder)
        return setError(error, ENOTDIR);
    NodePtr moving = src->node;
    src->parent->entries.erase(src->name);
    dst->parent->entries[dst->name] = moving;
    notify(*src->parent);
    if (dst->parent != src->parent)
        notify(*dst->parent);
    // Listeners of the moved folder are told too: the source parent first, then the destination
    // parent if different, then the folder itself.
    if (moving->kind == kFolder)
        notify(*moving);
    return true;
}

// Follows links, so a link's target changes. Bits outside 07777 are dropped.
bool SimFileSystem::setPermissions(const std::string& path, unsigned mode) {
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at || !at->node)
        return false;
    at->node->mode = mode & 07777;
    if (at->parent)
        notify(*at->parent);
    if (at->node->kind == kFolder)
        notify(*at->node);
    return true;
}

// Unlike rename, the destination must not exist (EEXIST) and is checked first, and a moved
// folder's own listeners are not told.
bool SimFileSystem::moveAside(const std::string& from, const std::string& to, platform::IoError* error) {
    journal_.push_back("moveAside " + from + " " + to);
    if (failInjected(Operation::moveAside, error))
        return false;
    int err = 0;
    auto dst = resolve(to, false, &err);
    if (!dst)
        return setError(error, err);
    if (dst->node || !dst->parent)
        return setError(error, EEXIST);
    auto src = resolve(from, false, &err);
    if (!src)
        return setError(error, err);
    if (!src->node || !src->parent)
        return setError(error, ENOENT);
    if (!(src->parent->mode & 0200) || !(dst->parent->mode & 0200))
        return setError(error, EACCES);
    NodePtr moving = src->node;
    src->parent->entries.erase(src->name);
    dst->parent->entries[dst->name] = moving;
    notify(*src->parent);
    if (dst->parent != src->parent)
        notify(*dst->parent);
    return true;
}

// Lists full paths of files in the target's folder whose names start with ".<name>.tmp-". Links
// are followed, so for a link the folder searched is the target's.
std::vector<std::string> SimFileSystem::leftoverTemporaries(const std::string& path) const {
    std::vector<std::string> out;
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at || !at->parent)
        return out;
    // Replacements here finish before they return: whatever is left under their names was left.
    const std::string prefix = "." + at->name + ".tmp-";
    for (const auto& [name, node] : at->parent->entries)
        if (name.starts_with(prefix) && node->kind == kFile)
            out.push_back(at->folderPath + name);
    return out;
}

// Returns where the link leads after every link is followed, not its stored text: /home/user/cfg
// pointing at "../data/cfg" gives /home/data/cfg. That holds even when the final entry is missing,
// as long as its folder exists.
std::optional<std::string> SimFileSystem::linkTarget(const std::string& path) const {
    if (!isSymlink(path))
        return std::nullopt;
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at || !at->parent)
        return std::nullopt;
    return at->folderPath + at->name;
}

// A failed resolve is ignored; the folders met before the failure are still returned.
std::vector<std::string> SimFileSystem::linkFolders(const std::string& path) const {
    std::vector<std::string> folders;
    int err = 0;
    (void)resolve(path, true, &err, &folders);
    return folders;
}

// Depth-first search from the root through every folder, not into links. A removed node gives
// null.
SimFileSystem::NodePtr SimFileSystem::holderOf(const NodePtr& node) const {
    std::vector<NodePtr> todo{root_};
    while (!todo.empty()) {
        NodePtr folder = todo.back();
        todo.pop_back();
        for (const auto& [name, entry] : folder->entries) {
            if (entry == node)
                return folder;
            if (entry->kind == kFolder)
                todo.push_back(entry);
        }
    }
    return nullptr;
}

// Follows links; anything but a regular file gives null.
std::unique_ptr<SimFileSystem::OpenFile> SimFileSystem::open(const std::string& path) {
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at || !at->node || at->node->kind != kFile)
        return nullptr;
    return std::unique_ptr<OpenFile>(new OpenFile(*this, at->node));
}

// Writes bypass the journal, injected failures and permission bits.
void SimFileSystem::OpenFile::truncate() {
    node_->data.clear();
    changed();
}

void SimFileSystem::OpenFile::append(std::string_view data) {
    node_->data += data;
    changed();
}

// The holder is looked up on each write, so after a rename the new folder's listeners are told; an
// unlinked file tells no one.
void SimFileSystem::OpenFile::changed() {
    if (auto folder = files_.holderOf(node_))
        files_.notify(*folder);
}

std::optional<unsigned> SimFileSystem::permissions(const std::string& path) const {
    int err = 0;
    auto at = resolve(path, true, &err);
    if (!at || !at->node)
        return std::nullopt;
    return at->node->mode;
}

bool SimFileSystem::isSymlink(const std::string& path) const {
    int err = 0;
    auto at = resolve(path, false, &err);
    return at && at->node && at->node->kind == kLink;
}

// Links are followed; map order makes the names sorted.
std::vector<std::string> SimFileSystem::list(const std::string& directory) const {
    int err = 0;
    auto at = resolve(directory, true, &err);
    std::vector<std::string> out;
    if (!at || !at->node || at->node->kind != kFolder)
        return out;
    for (const auto& [name, node] : at->node->entries)
        out.push_back(name);
    return out;
}

// Needs the folder's read bit. The listener is bound to the folder's id, not its path. Tokens
// count up from 1.
std::optional<uint64_t> SimFileSystem::addFolderListener(const std::string& directory,
                                                         std::function<void()> listener,
                                                         platform::IoError* error) {
    int err = 0;
    auto at = resolve(directory, true, &err);
    if (!at)
        return setError(error, err), std::nullopt;
    if (!at->node)
        return setError(error, ENOENT), std::nullopt;
    if (at->node->kind != kFolder)
        return setError(error, ENOTDIR), std::nullopt;
    if (!(at->node->mode & 0400))
        return setError(error, EACCES), std::nullopt;
    uint64_t token = nextToken_++;
    listeners_[token] = {at->node->id, std::move(listener)};
    return token;
}

std::optional<uint64_t> SimFileSystem::folderId(const std::string& directory) const {
    int err = 0;
    auto at = resolve(directory, true, &err);
    if (!at || !at->node || at->node->kind != kFolder)
        return std::nullopt;
    return at->node->id;
}

// An unknown token is ignored.
void SimFileSystem::removeFolderListener(uint64_t token) {
    listeners_.erase(token);
}

} // namespace ovrik::sim
