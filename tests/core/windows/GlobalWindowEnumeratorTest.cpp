#include "core/windows/GlobalWindowEnumerator.h"
#include "WindowsTestDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ovrik;

namespace {
struct Listed {
    uint32_t id;
    int32_t pid;
    std::optional<std::string> title;
    bool hasBounds;
    bool operator==(const Listed&) const = default;
};

// Editor (100): "A" here and "B" on another desktop. Viewer (200): "C", an untitled but large
// window and an untitled small one. Panels (300): only a window above level 0.
struct Enumerator : test::WindowsTestDesktop {
    Enumerator() {
        desktop->addProcess(200, "com.example.viewer", "Viewer");
        desktop->addProcess(300, "com.example.panels", "Panels");
        desktop->addWindow(1, 100, 11, "A");
        desktop->addWindow(2, 100, 12, "B");
        desktop->addWindow(3, 200, 11, "C");
        for (auto [number, width] : {std::pair{4u, 400.0}, std::pair{5u, 60.0}}) {
            sim::SimWindow untitled;
            untitled.number = number;
            untitled.pid = 200;
            untitled.space = 11;
            untitled.bounds = {0, 0, width, 40 + width / 4};
            desktop->addWindow(untitled);
        }
        sim::SimWindow panel;
        panel.number = 6;
        panel.pid = 300;
        panel.space = 11;
        panel.level = 3;
        panel.serverTitle = "Panel";
        desktop->addWindow(panel);
    }
    std::vector<Listed> list(const std::vector<int32_t>& pids) {
        std::vector<Listed> out;
        for (auto& w : GlobalWindowEnumerator::windows(*windowServer, pids))
            out.push_back({w.id, w.pid, w.title, w.bounds.has_value()});
        return out;
    }
    // The server's own order for one process, which each group keeps.
    std::vector<Listed> group(int32_t pid) {
        std::vector<Listed> out;
        auto listed = windowServer->windows(pid);
        if (listed)
            for (auto& w : *listed)
                out.push_back({w.id, pid, w.title, w.bounds.has_value()});
        return out;
    }
};

std::vector<Listed> concat(std::initializer_list<std::vector<Listed>> groups) {
    std::vector<Listed> out;
    for (auto& g : groups)
        out.insert(out.end(), g.begin(), g.end());
    return out;
}
} // namespace

TEST(GlobalWindowEnumerator, GroupsByProcessInTheGivenOrderKeepingDuplicates) {
    Enumerator e;
    auto editor = e.group(100);
    auto viewer = e.group(200);
    ASSERT_EQ(editor.size(), 2u);
    ASSERT_EQ(viewer.size(), 2u); // the small untitled window is not listed
    EXPECT_TRUE(std::find(viewer.begin(), viewer.end(), Listed{4, 200, std::nullopt, true}) != viewer.end());

    const int listings = e.desktop->callCount("queryWindows");
    EXPECT_EQ(e.list({100, 200, 100}), concat({editor, viewer, editor}));
    EXPECT_EQ(e.desktop->callCount("queryWindows"), listings + 1) << "one listing serves them all";
    EXPECT_EQ(e.list({300}), std::vector<Listed>{}); // panels above level 0 only
    EXPECT_EQ(e.list({}), std::vector<Listed>{});
}

// One listing serves every process; when it fails each is listed on its own, and a process whose
// own listing fails too is the only one left out.
TEST(GlobalWindowEnumerator, SkipsAProcessWhoseListingFails) {
    struct Case {
        const char* name;
        int failures; // listings that fail, in the order they are asked for
        bool viewerListed;
    };
    for (auto c : {Case{"all at once fails: each on its own", 1, true},
                   Case{"and then the viewer's own fails", 2, false}}) {
        SCOPED_TRACE(c.name);
        Enumerator e;
        auto editor = e.group(100);
        auto viewer = e.group(200);
        e.desktop->injectFailure("queryWindows", c.failures);
        EXPECT_EQ(e.list({200, 100}), c.viewerListed ? concat({viewer, editor}) : editor);
    }
    // Nothing listed at all: every process left out, nothing thrown.
    Enumerator e;
    e.desktop->injectFailure("queryWindows", -1);
    EXPECT_EQ(e.list({200, 100}), std::vector<Listed>{});
}

TEST(GlobalWindowEnumerator, LeavesBoundsOutWhenTheServerCannotGiveThem) {
    Enumerator e;
    e.desktop->setBoundsAvailable(false);
    auto listed = e.list({100});
    ASSERT_EQ(listed.size(), 2u);
    for (auto& w : listed)
        EXPECT_FALSE(w.hasBounds) << w.id;
}
