// How client windows are grouped into applications and numbered, from window facts alone.
#include "platform/x11/X11Applications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace ovrik;
using x11::WindowFacts;
using x11::X11Applications;

namespace {

struct Entries : platform::InstalledApplications {
    std::vector<platform::InstalledApplication> entries;
    std::optional<platform::InstalledApplication> application(const std::string& id) const override {
        for (auto& e : entries)
            if (e.bundleId == id)
                return e;
        return std::nullopt;
    }
    std::vector<platform::InstalledApplication> all() const override { return entries; }
    std::optional<platform::InstalledApplication>
    forWindowClass(const std::string& wmClass, const std::string& wmInstance) const override {
        for (auto& e : entries)
            if (e.startupWMClass == wmClass || e.startupWMClass == wmInstance)
                return e;
        return std::nullopt;
    }
};

constexpr int32_t kOwnPid = 4242;
// The id range the server gave our own connection, and a window of ours in it.
constexpr x11::OwnWindowIds::Range kOwnRange{0x00a00000, 0x001fffff};
constexpr xcb_window_t kOwnWindow = 0x00a00013;

WindowFacts window(xcb_window_t id, uint32_t pid, std::string instance, std::string className) {
    WindowFacts f;
    f.window = id;
    f.exists = true;
    f.pid = pid;
    f.wmInstance = std::move(instance);
    f.wmClass = std::move(className);
    return f;
}

class X11ApplicationsTest : public ::testing::Test {
protected:
    X11ApplicationsTest() {
        entries->entries.push_back({"org.example.Editor", "Editor", "", {"editor", ""}, {}, "Editor"});
    }
    std::map<xcb_window_t, int32_t> assign(std::vector<WindowFacts> facts, bool complete = true) {
        return assign(std::move(facts), apps->beginReading(), complete);
    }
    std::map<xcb_window_t, int32_t> assign(std::vector<WindowFacts> facts, uint64_t reading, bool complete) {
        apps->assign(facts, reading, complete);
        std::map<xcb_window_t, int32_t> out;
        for (auto& f : facts)
            out[f.window] = f.app;
        return out;
    }
    std::shared_ptr<Entries> entries = std::make_shared<Entries>();
    std::unique_ptr<X11Applications> apps =
        std::make_unique<X11Applications>(entries, kOwnPid, x11::OwnWindowIds({kOwnRange}));
};

} // namespace

TEST_F(X11ApplicationsTest, GroupsWindowsByEntryThenClassThenProcess) {
    auto ids = assign({
        window(1, 100, "xterm", "XTerm"), window(2, 101, "xterm", "XTerm"), window(3, 102, "xterm", "XTerm"),
        window(4, 200, "editor-main", "Editor"), window(5, 0, "editor-2", "Editor"), // one entry by class
        window(6, 0, "xedit", "Xedit"),                                              // no _NET_WM_PID
        window(7, 300, "", ""), window(8, 300, "", ""),                              // no class: by process
        window(9, 0, "", ""), window(10, 0, "", ""),                                 // nothing: by window
        window(11, 400, "tool", "Tool"), window(12, 400, "", ""), // no class, its process has one
        window(kOwnWindow, kOwnPid, "ovrik", "ovrik"),
        window(14, kOwnPid, "spoof", "Spoof"), // another client claiming our process
        window(15, kOwnPid, "ovrik", "ovrik"), // even under our own name
    });
    const std::vector<std::vector<xcb_window_t>> groups{{1, 2, 3}, {4, 5},   {6},          {7, 8}, {9},
                                                        {10},      {11, 12}, {kOwnWindow}, {14},   {15}};
    std::set<int32_t> distinct;
    for (const auto& group : groups) {
        for (auto w : group)
            EXPECT_EQ(ids[w], ids[group[0]]) << "window " << w;
        distinct.insert(ids[group[0]]);
    }
    EXPECT_EQ(distinct.size(), groups.size());
    EXPECT_EQ(ids[kOwnWindow], kOwnPid) << "our own windows keep our pid, so we can leave them out";
    for (auto& [w, id] : ids)
        if (w != kOwnWindow) {
            EXPECT_GE(id, X11Applications::kFirstInstanceId) << "never a real pid";
        }

    auto editor = apps->identity(ids[4]);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->bundleId, "org.example.Editor");
    EXPECT_EQ(editor->localizedName, "Editor");
    auto xedit = apps->identity(ids[6]);
    ASSERT_TRUE(xedit);
    EXPECT_EQ(xedit->bundleId, "xedit");
    EXPECT_EQ(xedit->localizedName, "Xedit");
    EXPECT_EQ(apps->identity(ids[12])->bundleId, "tool");
    auto bare = apps->identity(ids[7]);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->bundleId);
    EXPECT_FALSE(bare->localizedName);
}

TEST_F(X11ApplicationsTest, AnIdLastsWhileTheApplicationHasAWindowAndIsNeverGivenAgain) {
    auto first = assign({window(1, 100, "xterm", "XTerm"), window(2, 101, "xterm", "XTerm")})[1];
    // The first process exits; a window that is only probed joins without letting anything go.
    EXPECT_EQ(assign({window(2, 101, "xterm", "XTerm")})[2], first);
    EXPECT_EQ(assign({window(3, 102, "xterm", "XTerm")}, false)[3], first);
    EXPECT_EQ(assign({window(2, 101, "xterm", "XTerm"), window(3, 102, "xterm", "XTerm")})[3], first);
    // Every window gone: the application is gone, and a new one is a new instance.
    assign({});
    EXPECT_FALSE(apps->identity(first));
    auto again = assign({window(4, 103, "xterm", "XTerm")})[4];
    EXPECT_NE(again, first);
    EXPECT_TRUE(apps->identity(again));
    // A window that is gone by the time it is probed belongs to nothing.
    auto gone = window(5, 104, "xterm", "XTerm");
    gone.exists = false;
    EXPECT_EQ(assign({gone}, false)[5], 0);
}

TEST_F(X11ApplicationsTest, AWindowWhoseClassChangesMoves) {
    auto ids = assign({window(1, 100, "xterm", "XTerm"), window(2, 200, "xterm", "XTerm")});
    auto moved = assign({window(1, 100, "xterm", "XTerm"), window(2, 200, "", "Editor")});
    EXPECT_EQ(moved[1], ids[1]);
    EXPECT_NE(moved[2], ids[2]);
    EXPECT_EQ(apps->identity(moved[2])->bundleId, "org.example.Editor");
}

// Readings that overtake each other, in the orders several threads can bring them: what a
// reading found is weighed by when it began, not by when it gets here.
TEST_F(X11ApplicationsTest, AnOlderReadingNeverUndoesANewerOne) {
    struct Case {
        const char* name;
        // The later reading sees a new window 2 (alone in its application) where the earlier
        // listing, read before it was mapped, held window 3 that has closed since.
        bool laterIsComplete;
    };
    for (const Case& c : {Case{"a probe of the new window", false}, Case{"a newer listing", true}}) {
        SCOPED_TRACE(c.name);
        apps = std::make_unique<X11Applications>(entries, kOwnPid, x11::OwnWindowIds({kOwnRange}));
        auto before = assign({window(1, 100, "xterm", "XTerm"), window(3, 300, "solo3", "Solo3")});
        const uint64_t older = apps->beginReading(); // reads [1, 3]
        const uint64_t newer = apps->beginReading(); // reads 2 (and, when listing, [1, 2])
        std::vector<WindowFacts> found{window(2, 200, "solo", "Solo")};
        if (c.laterIsComplete)
            found.push_back(window(1, 100, "xterm", "XTerm"));
        const int32_t solo = assign(found, newer, c.laterIsComplete)[2];
        // The older listing arrives last: it lets go of neither window 2 nor the application it
        // is alone in, and keeps window 3 gone once a newer listing has let it go.
        auto late = assign({window(1, 100, "xterm", "XTerm"), window(3, 300, "solo3", "Solo3")}, older, true);
        EXPECT_EQ(late[1], before[1]);
        EXPECT_EQ(late[3], c.laterIsComplete ? 0 : before[3]);
        EXPECT_EQ(assign({window(2, 200, "solo", "Solo")}, false)[2], solo);
        EXPECT_TRUE(apps->identity(solo));
        EXPECT_EQ(apps->identity(before[3]).has_value(), !c.laterIsComplete);
    }
}

// Listings and probes from several threads while windows come and go: an application keeps
// its number for as long as it has a window, whatever order the readings land in.
TEST_F(X11ApplicationsTest, ConcurrentReadingsKeepEveryLiveApplicationsNumber) {
    // The window manager's client list, changed by one thread as the others read it.
    std::mutex serverLock;
    std::vector<WindowFacts> server{window(1, 100, "xterm", "XTerm")};
    auto read = [&] {
        std::lock_guard lock(serverLock);
        return server;
    };
    const int32_t xterm = assign(read())[1];
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            while (!done) {
                const uint64_t reading = apps->beginReading();
                auto facts = read();
                if (r == 0)
                    std::this_thread::yield(); // read early, arrive late
                apps->assign(facts, reading, true);
                for (auto& f : facts)
                    if (f.window == 1 && f.app != xterm)
                        ++wrong;
                apps->identity(xterm);
            }
        });
    // Each round maps a window alone in its application, probes it as the program does on the
    // client-list change, and checks its number holds while readers list, then closes it.
    for (xcb_window_t w = 10; w < 400; ++w) {
        {
            std::lock_guard lock(serverLock);
            server.push_back(window(w, 1000 + w, "solo" + std::to_string(w), "Solo"));
        }
        std::vector<WindowFacts> probed{window(w, 1000 + w, "solo" + std::to_string(w), "Solo")};
        apps->assign(probed, apps->beginReading(), false);
        const int32_t solo = probed[0].app;
        for (int i = 0; i < 20; ++i) {
            std::vector<WindowFacts> again{probed[0]};
            apps->assign(again, apps->beginReading(), false);
            if (again[0].app != solo)
                ++wrong;
        }
        std::lock_guard lock(serverLock);
        server.pop_back();
    }
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(assign(read())[1], xterm);
}
