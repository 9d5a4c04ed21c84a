// How client windows are grouped into applications and numbered, from window facts alone.
#include "platform/x11/X11Applications.h"

#include <gtest/gtest.h>

using namespace ovrik;
using x11::WindowFacts;
using x11::X11Applications;

namespace {

// A fake catalogue of installed applications. Lookups by id match bundleId. Lookups by window
// class match startupWMClass against either the class or the instance, and the first matching
// entry wins.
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

// The pid X11Applications is given as its own process.
constexpr int32_t kOwnPid = 4242;

// Builds facts for a window that exists, with the given pid (0 where none is known) and the
// WM_CLASS instance and class.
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
    // Windows of class "Editor" resolve to this single installed entry.
    X11ApplicationsTest() {
        entries->entries.push_back({"org.example.Editor", "Editor", "", {"editor", ""}, {}, "Editor"});
    }
    // Runs one assignment pass over the facts, then reads back the app id written into each, keyed
    // by window. Passing complete as false makes the pass only probe the listed windows.
    std::map<xcb_window_t, int32_t> assign(std::vector<WindowFacts> facts, bool complete = true) {
        apps.assign(facts, complete);
        std::map<xcb_window_t, int32_t> out;
        for (auto& f : facts)
            out[f.window] = f.app;
        return out;
    }
    std::shared_ptr<Entries> entries = std::make_shared<Entries>();
    X11Applications apps{entries, kOwnPid};
};

} // namespace

// Windows 1–3 share a class across processes. 4 and 5 share the entry though their instances
// differ. 6 has a class but no pid. 7 and 8 share only a process. 9 and 10 have nothing and stay
// apart. 12 has no class but joins 11 through their shared pid. 13 is ours. The eight groups must
// get eight distinct ids.
TEST_F(X11ApplicationsTest, GroupsWindowsByEntryThenClassThenProcess) {
    auto ids = assign({
        window(1, 100, "xterm", "XTerm"),
        window(2, 101, "xterm", "XTerm"),
        window(3, 102, "xterm", "XTerm"),
        window(4, 200, "editor-main", "Editor"),
        window(5, 0, "editor-2", "Editor"), // one entry by class
        window(6, 0, "xedit", "Xedit"),     // no _NET_WM_PID
        window(7, 300, "", ""),
        window(8, 300, "", ""), // no class: by process
        window(9, 0, "", ""),
        window(10, 0, "", ""), // nothing: by window
        window(11, 400, "tool", "Tool"),
        window(12, 400, "", ""), // no class, its process has one
        window(13, kOwnPid, "ovrik", "ovrik"),
    });
    const std::vector<std::vector<xcb_window_t>> groups{{1, 2, 3}, {4, 5}, {6},      {7, 8},
                                                        {9},       {10},   {11, 12}, {13}};
    std::set<int32_t> distinct;
    for (const auto& group : groups) {
        for (auto w : group)
            EXPECT_EQ(ids[w], ids[group[0]]) << "window " << w;
        distinct.insert(ids[group[0]]);
    }
    EXPECT_EQ(distinct.size(), groups.size());
    EXPECT_EQ(ids[13], kOwnPid) << "our own windows keep our pid, so we can leave them out";
    for (auto& [w, id] : ids)
        if (w != 13) {
            EXPECT_GE(id, X11Applications::kFirstInstanceId) << "never a real pid";
        }

    auto editor = apps.identity(ids[4]);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->bundleId, "org.example.Editor");
    EXPECT_EQ(editor->localizedName, "Editor");
    // With no installed entry, the identity comes from WM_CLASS: the instance becomes the bundleId
    // and the class the name. Window 12 takes process 400's "tool".
    auto xedit = apps.identity(ids[6]);
    ASSERT_TRUE(xedit);
    EXPECT_EQ(xedit->bundleId, "xedit");
    EXPECT_EQ(xedit->localizedName, "Xedit");
    EXPECT_EQ(apps.identity(ids[12])->bundleId, "tool");
    // A group formed only by process has an identity with neither field set.
    auto bare = apps.identity(ids[7]);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->bundleId);
    EXPECT_FALSE(bare->localizedName);
}

TEST_F(X11ApplicationsTest, AnIdLastsWhileTheApplicationHasAWindowAndIsNeverGivenAgain) {
    // Window 1 leaving does not retire the id while window 2 remains.
    auto first = assign({window(1, 100, "xterm", "XTerm"), window(2, 101, "xterm", "XTerm")})[1];
    // The first process exits; a window that is only probed joins without letting anything go.
    EXPECT_EQ(assign({window(2, 101, "xterm", "XTerm")})[2], first);
    EXPECT_EQ(assign({window(3, 102, "xterm", "XTerm")}, false)[3], first);
    EXPECT_EQ(assign({window(2, 101, "xterm", "XTerm"), window(3, 102, "xterm", "XTerm")})[3], first);
    // Every window gone: the application is gone, and a new one is a new instance.
    assign({});
    EXPECT_FALSE(apps.identity(first));
    auto again = assign({window(4, 103, "xterm", "XTerm")})[4];
    EXPECT_NE(again, first);
    EXPECT_TRUE(apps.identity(again));
    // A window that is gone by the time it is probed belongs to nothing.
    auto gone = window(5, 104, "xterm", "XTerm");
    gone.exists = false;
    EXPECT_EQ(assign({gone}, false)[5], 0);
}

// Window 2 drops its xterm class for class "Editor". It leaves the xterm group, whose id window 1
// keeps, and joins the installed entry's application.
TEST_F(X11ApplicationsTest, AWindowWhoseClassChangesMoves) {
    auto ids = assign({window(1, 100, "xterm", "XTerm"), window(2, 200, "xterm", "XTerm")});
    auto moved = assign({window(1, 100, "xterm", "XTerm"), window(2, 200, "", "Editor")});
    EXPECT_EQ(moved[1], ids[1]);
    EXPECT_NE(moved[2], ids[2]);
    EXPECT_EQ(apps.identity(moved[2])->bundleId, "org.example.Editor");
}
