#include "platform/linux/InotifyDirectoryWatcher.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ovrik::linux_ {

namespace {

// IN_ATTRIB: a folder inside made readable again can be watched now, a file made readable read.
constexpr uint32_t kEvents = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Which folder a path leads to now.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folderAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

// What the main-queue tasks share with the watch: they check `active` on the main thread, where
// cancel() clears it, so none runs the callback once cancel() has returned.
struct Delivery {
    std::atomic<bool> active{true};
    // Set before the event that tells of it is delivered.
    std::atomic<bool> left{false};
    std::function<void()> callback;
};

class InotifyWatch : public platform::DirectoryWatch {
public:
    InotifyWatch(platform::Queue& main, int inotifyFd, int wakeFd, std::string path,
                 std::optional<FolderId> folder, std::function<void()> onEvent)
        : inotifyFd_(inotifyFd), wakeFd_(wakeFd), path_(std::move(path)), folder_(folder),
          delivery_(std::make_shared<Delivery>()) {
        delivery_->callback = std::move(onEvent);
        reader_ = std::thread([this, &main, delivery = delivery_] { readEvents(main, delivery); });
    }

    ~InotifyWatch() override { cancel(); }

    // Removed or moved away (the kernel said so), or the path leads elsewhere now: a link on the
    // way pointed at another folder.
    bool folderLeft() const override {
        return delivery_->left.load() || !folder_ || folderAt(path_) != folder_;
    }

    void cancel() override {
        if (!delivery_->active.exchange(false))
            return;
        uint64_t one = 1;
        while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        if (reader_.joinable())
            reader_.join();
        ::close(inotifyFd_);
        ::close(wakeFd_);
    }

private:
    void readEvents(platform::Queue& main, const std::shared_ptr<Delivery>& delivery) {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            if (!(fds[0].revents & POLLIN)) {
                if (fds[0].revents != 0)
                    return;
                continue;
            }
            ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return;
            }
            bool gone = false;
            for (ssize_t offset = 0; offset < n;) {
                auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                    delivery->left.store(true);
                // The kernel dropped the watch (its folder is gone): nothing more will come.
                if (event->mask & IN_IGNORED) {
                    gone = true;
                    continue;
                }
                main.async([delivery] {
                    if (delivery->active.load() && delivery->callback)
                        delivery->callback();
                });
            }
            if (gone)
                return;
        }
    }

    int inotifyFd_;
    int wakeFd_;
    std::string path_;
    // What the path led to as the watch was made; none when that changed while it was made.
    std::optional<FolderId> folder_;
    std::shared_ptr<Delivery> delivery_;
    std::thread reader_;
};

} // namespace

std::unique_ptr<platform::DirectoryWatch> InotifyDirectoryWatcher::watch(const std::string& directory,
                                                                         std::function<void()> onEvent) {
    int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0)
        return nullptr;
    // The path is looked at before and after the watch is added: the same folder both times is
    // the folder watched. Otherwise the watch says at once that it has left, to be made again.
    std::optional<FolderId> folder = folderAt(directory);
    if (::inotify_add_watch(inotifyFd, directory.c_str(), kEvents) < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    if (folderAt(directory) != folder)
        folder.reset();
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    return std::make_unique<InotifyWatch>(runtime_.main(), inotifyFd, wakeFd, directory, folder,
                                          std::move(onEvent));
}

} // namespace ovrik::linux_
