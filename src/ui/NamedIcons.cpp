#include "ui/NamedIcons.h"

#include "core/support/Log.h"
#include "ui/SymbolCatalog.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ovrik {

namespace {

// Icons are drawn at up to a few dozen points: an image this large serves every size and screen.
constexpr int kImagePixels = 256;
// Readers at most at once; one held by a mount that does not answer keeps its thread.
constexpr int kMaxReaders = 2;
// A file that could not be read is tried again when asked for after this long: it may have been
// put right.
constexpr auto kRetryAfter = std::chrono::seconds(30);

struct Decoded {
    QImage image;
    std::string failure; // why there is no image
};

bool looksLikeSvg(const QByteArray& data) {
    if (data.startsWith("\x1f\x8b")) // compressed (.svgz)
        return true;
    const QByteArray head = data.left(1024);
    return head.contains("<svg") || head.trimmed().startsWith("<?xml");
}

// From memory, by content rather than by the file's name, at most kImagePixels a side.
Decoded decode(const std::string& bytes) {
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QImage image;
    if (looksLikeSvg(data)) {
        QSvgRenderer svg(data);
        if (svg.isValid()) {
            QSize size = svg.defaultSize();
            if (size.isEmpty())
                size = QSize(kImagePixels, kImagePixels);
            size.scale(kImagePixels, kImagePixels, Qt::KeepAspectRatio);
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter);
        }
    } else if (image.loadFromData(data) && (image.width() > kImagePixels || image.height() > kImagePixels)) {
        image = image.scaled(kImagePixels, kImagePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull())
        return {{}, "not an image"};
    return {std::move(image), {}};
}

Decoded readAndDecode(const platform::FileSystem& files, const std::string& path) {
    platform::IoError error;
    const auto bytes = files.readAtMost(path, NamedIcons::kMaxFileBytes, &error);
    if (bytes)
        return decode(*bytes);
    switch (error.code) {
    case EINVAL:
        return {{}, "not a regular file"};
    case EISDIR:
        return {{}, "a folder"};
    case EFBIG:
        return {{}, "larger than " + std::to_string(NamedIcons::kMaxFileBytes) + " bytes"};
    default:
        return {{}, error.message.empty() ? "cannot be read" : error.message};
    }
}

// Shared with the reading threads, which may outlive everything else: one held by a mount that
// does not answer is never waited for, not even when the program ends.
struct Readers {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> waiting;
    std::vector<std::pair<std::string, Decoded>> finished;
    std::shared_ptr<const platform::FileSystem> files;
    QObject* notifier = nullptr; // lives on the main thread; null once it is gone
    bool drainPosted = false;
    int threads = 0;
    int idle = 0;
};

enum class FileState { reading, ready, failed };

struct FileIcon {
    FileState state = FileState::reading;
    QIcon icon;
    std::string failure;
    std::chrono::steady_clock::time_point failedAt;
};

// The main thread's side. Never destroyed: icons must not outlive the application object, and
// the reading threads may still post to it while the program ends.
struct Icons {
    std::shared_ptr<Readers> readers = std::make_shared<Readers>();
    std::map<std::string, FileIcon> files;
    std::map<std::string, QIcon> themed;
    Signal<> fileRead;
};

Icons& icons() {
    static Icons& state = *new Icons;
    return state;
}

void drain();

void work(std::shared_ptr<Readers> readers) {
    std::unique_lock lock(readers->mutex);
    for (;;) {
        ++readers->idle;
        readers->wake.wait(lock, [&] { return !readers->waiting.empty(); });
        --readers->idle;
        std::string path = std::move(readers->waiting.front());
        readers->waiting.pop_front();
        const auto files = readers->files;
        lock.unlock();
        Decoded decoded = readAndDecode(*files, path);
        lock.lock();
        readers->finished.emplace_back(std::move(path), std::move(decoded));
        if (readers->notifier && !readers->drainPosted) {
            readers->drainPosted = true;
            QMetaObject::invokeMethod(readers->notifier, &drain, Qt::QueuedConnection);
        }
    }
}

void settle(FileIcon& entry, const std::string& path, Decoded decoded) {
    if (!decoded.image.isNull()) {
        entry = {FileState::ready, QIcon(QPixmap::fromImage(decoded.image)), {}, {}};
        return;
    }
    // Said once while the reason stands, however often the icon is asked for.
    if (entry.failure != decoded.failure)
        Log::app.error("cannot show the icon %{public}s: %{public}s; showing the generic one instead", path,
                       decoded.failure);
    entry = {FileState::failed, NamedIcons::generic(), std::move(decoded.failure),
             std::chrono::steady_clock::now()};
}

void drain() {
    auto& state = icons();
    std::vector<std::pair<std::string, Decoded>> finished;
    {
        std::lock_guard lock(state.readers->mutex);
        finished.swap(state.readers->finished);
        state.readers->drainPosted = false;
    }
    for (auto& [path, decoded] : finished)
        settle(state.files[path], path, std::move(decoded));
    if (!finished.empty())
        state.fileRead.emit();
}

// Hands the file to a reading thread; true when one will read it.
bool startReading(const std::string& path) {
    auto& readers = *icons().readers;
    auto* app = QCoreApplication::instance();
    std::lock_guard lock(readers.mutex);
    if (!readers.files || !app)
        return false;
    if (!readers.notifier) {
        readers.notifier = new QObject(app);
        QObject::connect(readers.notifier, &QObject::destroyed, [weak = std::weak_ptr(icons().readers)] {
            if (auto r = weak.lock()) {
                std::lock_guard lock(r->mutex);
                r->notifier = nullptr;
            }
        });
    }
    readers.waiting.push_back(path);
    if (readers.idle == 0 && readers.threads < kMaxReaders) {
        ++readers.threads;
        std::thread(work, icons().readers).detach();
    } else {
        readers.wake.notify_one();
    }
    return true;
}

QIcon fileIcon(const std::string& path, bool now) {
    auto& state = icons();
    auto it = state.files.find(path);
    if (it != state.files.end()) {
        const FileIcon& entry = it->second;
        if (entry.state != FileState::failed ||
            std::chrono::steady_clock::now() - entry.failedAt < kRetryAfter)
            return entry.icon;
    }
    std::shared_ptr<const platform::FileSystem> files;
    {
        std::lock_guard lock(state.readers->mutex);
        files = state.readers->files;
    }
    if (!files)
        return NamedIcons::generic();
    FileIcon& entry = state.files[path];
    if (now) {
        settle(entry, path, readAndDecode(*files, path));
        return entry.icon;
    }
    if (!startReading(path))
        return NamedIcons::generic();
    // A failure kept while it is read again, so that the same reason is not said twice.
    entry.state = FileState::reading;
    entry.icon = NamedIcons::generic();
    return entry.icon;
}

} // namespace

void NamedIcons::setFileSystem(std::shared_ptr<const platform::FileSystem> files) {
    auto& readers = *icons().readers;
    std::lock_guard lock(readers.mutex);
    readers.files = std::move(files);
}

QIcon NamedIcons::icon(const platform::IconRef& ref) {
    if (!ref.filePath.empty())
        return fileIcon(ref.filePath, false);
    // A window's class is whatever its program says, and the theme would take a path for a name.
    if (ref.themeName.empty() || ref.themeName.find('/') != std::string::npos)
        return {};
    auto& themed = icons().themed;
    auto it = themed.find(ref.themeName);
    if (it == themed.end())
        it = themed.emplace(ref.themeName, SymbolCatalog::themeIcon(QString::fromStdString(ref.themeName)))
                 .first;
    return it->second;
}

QIcon NamedIcons::iconNow(const platform::IconRef& ref) {
    if (ref.filePath.empty())
        return icon(ref);
    return fileIcon(ref.filePath, true);
}

Connection NamedIcons::onFileRead(std::function<void()> slot) {
    return icons().fileRead.connect([slot = std::move(slot)] { slot(); });
}

QIcon NamedIcons::generic() {
    // Kept to the end, like the other icons here: none may die after the application object.
    static const QIcon& icon =
        *new QIcon(SymbolCatalog::themeIcon(QStringLiteral("application-x-executable")));
    return icon;
}

} // namespace ovrik
