#include "ui/NamedIcons.h"

#include "core/support/Log.h"
#include "ui/IconImage.h"
#include "ui/IconSources.h"
#include "ui/SymbolCatalog.h"

#include <QCoreApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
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
// An icon that could not be read, or a name no theme had, is looked for again when asked for after
// this long: it may have been put right, or installed.
constexpr auto kRetryAfter = std::chrono::seconds(30);

// What a reading thread is handed: everything it reaches, so that it touches nothing of the main
// thread's.
struct Job {
    int generation;
    std::string key;
    std::string name; // a theme name, or
    std::string path; // a file
    std::vector<std::string> themes;
    std::shared_ptr<const IconThemeLookup> lookup;
    std::shared_ptr<const platform::FileSystem> files;
};

struct Done {
    int generation;
    std::string key;
    std::string path; // the file read; empty when no theme has the name
    IconImage image;
};

Done run(const Job& job, const std::function<bool()>& decodeNow) {
    std::string path = job.path;
    if (path.empty()) {
        auto found = job.lookup->find(job.name, NamedIcons::kLookupSize, job.themes);
        if (!found)
            return {job.generation, job.key, {}, {}};
        path = std::move(*found);
    }
    IconImage image = IconImage::read(*job.files, path, kImagePixels, decodeNow);
    return {job.generation, job.key, std::move(path), std::move(image)};
}

// Shared with the reading threads, which may outlive everything else: one held by a mount that
// does not answer is never waited for long, not even when the program ends.
struct Readers {
    std::mutex mutex;
    std::condition_variable wake;
    // Told when a thread leaves its reading or ends, while the program ends.
    std::condition_variable settled;
    std::deque<Job> waiting;
    std::vector<Done> finished;
    QObject* notifier = nullptr; // lives on the main thread; null once it is gone
    bool drainPosted = false;
    int threads = 0;
    int idle = 0;
    int busy = 0; // threads reading or decoding
    // Set as the program ends: decoding draws with the toolkit, which goes with the application.
    bool closing = false;
};

enum class State { reading, ready, failed, none };

struct Entry {
    State state = State::reading;
    QIcon icon;
    std::string path;
    std::string failure;
    std::chrono::steady_clock::time_point settledAt;
};

// The main thread's side. Never destroyed: icons must not outlive the application object, and
// the reading threads may still post to it while the program ends.
struct Icons {
    std::shared_ptr<Readers> readers = std::make_shared<Readers>();
    std::map<std::string, Entry> entries;
    Signal<> fileRead;
    // Widgets a live icon was painted into before its answer came.
    std::vector<QPointer<QWidget>> waitingWidgets;
    // Widgets drawn again whenever an answer comes.
    std::vector<QPointer<QWidget>> followers;
    int generation = 0; // the icon sources' the entries were found under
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
        readers->wake.wait(lock, [&] { return !readers->waiting.empty() || readers->closing; });
        --readers->idle;
        if (readers->closing) {
            --readers->threads;
            readers->settled.notify_all();
            return;
        }
        Job job = std::move(readers->waiting.front());
        readers->waiting.pop_front();
        ++readers->busy;
        lock.unlock();
        Done done = run(job, [&readers] {
            std::lock_guard decoding(readers->mutex);
            return !readers->closing;
        });
        lock.lock();
        --readers->busy;
        if (readers->closing) {
            readers->settled.notify_all();
            continue;
        }
        readers->finished.push_back(std::move(done));
        if (readers->notifier && !readers->drainPosted) {
            readers->drainPosted = true;
            QMetaObject::invokeMethod(readers->notifier, &drain, Qt::QueuedConnection);
        }
    }
}

void settle(Entry& entry, Done done, bool named) {
    entry.settledAt = std::chrono::steady_clock::now();
    if (!done.image.image.isNull()) {
        entry.state = State::ready;
        entry.icon = QIcon(QPixmap::fromImage(done.image.image));
        entry.path = std::move(done.path);
        entry.failure.clear();
        return;
    }
    if (named && done.path.empty()) {
        entry.state = State::none;
        entry.icon = QIcon();
        entry.path.clear();
        entry.failure.clear();
        return;
    }
    // Said once while the reason stands, however often the icon is asked for.
    if (entry.failure != done.image.failure || entry.path != done.path)
        Log::app.error("cannot show the icon %{public}s: %{public}s; showing the generic one instead",
                       done.path, done.image.failure);
    entry.state = State::failed;
    entry.icon = NamedIcons::generic();
    entry.path = std::move(done.path);
    entry.failure = std::move(done.image.failure);
}

void drain() {
    auto& state = icons();
    std::vector<Done> finished;
    {
        std::lock_guard lock(state.readers->mutex);
        finished.swap(state.readers->finished);
        state.readers->drainPosted = false;
    }
    if (finished.empty())
        return;
    for (auto& done : finished) {
        if (done.generation != state.generation)
            continue;
        Entry& entry = state.entries[done.key];
        const bool named = done.key.front() == 'n';
        settle(entry, std::move(done), named);
    }
    auto widgets = std::exchange(state.waitingWidgets, {});
    std::erase_if(state.followers, [](const QPointer<QWidget>& widget) { return widget.isNull(); });
    widgets.insert(widgets.end(), state.followers.begin(), state.followers.end());
    for (const auto& widget : widgets)
        if (widget)
            widget->update();
    state.fileRead.emit();
}

// Hands the job to a reading thread; false when none can take it.
bool startReading(Job job) {
    auto& readers = *icons().readers;
    auto* app = QCoreApplication::instance();
    std::lock_guard lock(readers.mutex);
    if (!app || readers.closing)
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
    readers.waiting.push_back(std::move(job));
    if (readers.idle == 0 && readers.threads < kMaxReaders) {
        ++readers.threads;
        std::thread(work, icons().readers).detach();
    } else {
        readers.wake.notify_one();
    }
    return true;
}

// The key an icon is kept under: a name and a path never share one.
std::optional<std::string> keyOf(const platform::IconRef& ref) {
    if (!ref.filePath.empty())
        return "f" + ref.filePath;
    // A window's class is whatever its program says, and a theme would take a path for a name.
    if (auto name = IconThemeLookup::iconName(ref.themeName))
        return "n" + *name;
    return std::nullopt;
}

// The entry for `ref`, asked for again when its answer is old enough to be looked for anew;
// null for a name that cannot be one.
const Entry* entryFor(const platform::IconRef& ref) {
    const auto key = keyOf(ref);
    if (!key)
        return nullptr;
    auto& state = icons();
    if (const int generation = IconSources::generation(); generation != state.generation) {
        state.entries.clear();
        state.generation = generation;
    }
    const bool named = key->front() == 'n';
    auto it = state.entries.find(*key);
    if (it != state.entries.end()) {
        const Entry& entry = it->second;
        const bool settledBadly = entry.state == State::failed || entry.state == State::none;
        if (!settledBadly || std::chrono::steady_clock::now() - entry.settledAt < kRetryAfter)
            return &entry;
    }
    Job job{state.generation,
            *key,
            named ? key->substr(1) : std::string(),
            named ? std::string() : ref.filePath,
            named ? IconSources::themes() : std::vector<std::string>(),
            IconSources::everywhere(),
            IconSources::files()};
    static const Entry unread{State::failed, {}, {}, {}, {}};
    if (!job.files || !job.lookup)
        return &unread;
    const bool first = it == state.entries.end();
    Entry& entry = state.entries[*key];
    if (!startReading(std::move(job))) {
        if (first)
            state.entries.erase(*key);
        return &unread;
    }
    // What was known stays in sight while it is looked for again, and a failure is kept so that
    // the same reason is not said twice.
    entry.state = State::reading;
    if (first)
        entry.icon = named ? QIcon() : NamedIcons::generic();
    return &entry;
}

// Paints what NamedIcons knows of one icon at the moment it paints.
class LiveIconEngine : public QIconEngine {
public:
    explicit LiveIconEngine(platform::IconRef ref) : ref_(std::move(ref)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        bool waiting = false;
        current(waiting).paint(painter, rect, Qt::AlignCenter, mode, state);
        auto* device = painter->device();
        if (!waiting || !device || device->devType() != QInternal::Widget)
            return;
        auto* widget = static_cast<QWidget*>(device);
        auto& widgets = icons().waitingWidgets;
        if (std::find(widgets.begin(), widgets.end(), widget) == widgets.end())
            widgets.emplace_back(widget);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        bool waiting = false;
        return current(waiting).pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new LiveIconEngine(ref_); }
    QString key() const override { return QStringLiteral("ovrik-live"); }
    bool isNull() override { return false; }

private:
    QIcon current(bool& waiting) const {
        const Entry* entry = entryFor(ref_);
        waiting = entry && entry->state == State::reading;
        if (!entry || entry->icon.isNull())
            return NamedIcons::generic();
        return entry->icon;
    }

    platform::IconRef ref_;
};

} // namespace

QIcon NamedIcons::icon(const platform::IconRef& ref) {
    const Entry* entry = entryFor(ref);
    if (!entry)
        return {};
    if (entry->state == State::failed && entry->icon.isNull())
        return ref.filePath.empty() ? QIcon() : generic();
    return entry->icon;
}

QIcon NamedIcons::liveIcon(const platform::IconRef& ref) {
    return QIcon(new LiveIconEngine(ref));
}

Connection NamedIcons::onFileRead(std::function<void()> slot) {
    return icons().fileRead.connect([slot = std::move(slot)] { slot(); });
}

void NamedIcons::redrawWhenRead(QWidget* widget) {
    auto& followers = icons().followers;
    std::erase_if(followers, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (widget && std::find(followers.begin(), followers.end(), widget) == followers.end())
        followers.emplace_back(widget);
}

void NamedIcons::finishReading() {
    auto& readers = *icons().readers;
    std::unique_lock lock(readers.mutex);
    readers.closing = true;
    readers.waiting.clear();
    readers.wake.notify_all();
    readers.settled.wait_for(lock, kFinishWait, [&] { return readers.busy == 0; });
}

QIcon NamedIcons::generic() {
    // Kept to the end, like the other icons here: none may die after the application object.
    // Found once the system's folders are known.
    static QIcon* kept = nullptr;
    if (kept)
        return *kept;
    QIcon icon = SymbolCatalog::systemIcon(QStringLiteral("application-x-executable"));
    if (!icon.isNull())
        kept = new QIcon(icon);
    return icon;
}

} // namespace ovrik
