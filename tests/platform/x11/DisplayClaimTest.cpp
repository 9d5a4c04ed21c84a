// The display's own rule of one instance per user: taken by one start however many come at once,
// let go when its holder goes, one per user, and watched while held.
#include "platform/qt/DisplayClaim.h"

#include "platform/sim/CapturingLogSink.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace ovrik::qt {
namespace {

using namespace std::chrono_literals;

// A user number of this test's own, so that no instance running on the display is in the way.
uid_t testUser(uid_t offset = 0) {
    return 3'000'000'000u + static_cast<uid_t>(::getpid()) * 2 + offset;
}

SingleInstance::Running recordOf(const std::string& socket) {
    return {::getpid(), SingleInstance::hostName(), socket};
}

std::unique_ptr<DisplayClaim> connectFor(uid_t uid, const std::string& display = {}) {
    std::string problem;
    auto claim = DisplayClaim::connect(display, uid, problem);
    EXPECT_TRUE(claim) << problem;
    return claim;
}

// A client of the display that follows none of the program's ways: it holds a selection of any
// name with a window of its own, and asks for what a selection holds.
class BareClient {
public:
    BareClient() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        window_ = xcb_generate_id(c_);
        const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
        xcb_flush(c_);
    }
    ~BareClient() { xcb_disconnect(c_); }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    // Returns once the server has carried it out.
    void own(const std::string& selection) {
        xcb_set_selection_owner(c_, window_, atom(selection), XCB_CURRENT_TIME);
        EXPECT_EQ(ownerOf(selection), window_);
    }
    xcb_window_t ownerOf(const std::string& selection) {
        auto* reply =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom(selection)), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return owner;
    }
    void ask(const std::string& selection) {
        xcb_convert_selection(c_, window_, atom(selection), atom("TARGETS"), atom("OVRIK_TEST_ANSWER"),
                              XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    // The next event of `type` for this client, if one came.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> next(uint8_t type) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == type)
                return {event, &std::free};
            std::free(event);
        }
        return {nullptr, &std::free};
    }
    xcb_window_t window() const { return window_; }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

// Of starts at the same moment on one display, exactly one takes the claim, and every other one
// is told what the one that took it says of itself; the claim goes with the object that held it.
TEST(DisplayClaim, OfStartsAtTheSameMomentExactlyOneTakesIt) {
    const uid_t user = testUser();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<DisplayClaim>> claims;
        for (int i = 0; i < 8; ++i)
            claims.push_back(connectFor(user));
        std::vector<DisplayClaim::Outcome> outcomes(claims.size());
        std::atomic<bool> go{false};
        std::vector<std::thread> starts;
        for (size_t i = 0; i < claims.size(); ++i)
            starts.emplace_back([&, i] {
                while (!go) {
                }
                outcomes[i] = claims[i]->take(recordOf("/run/test/" + std::to_string(i) + ".sock"));
            });
        go = true;
        for (auto& start : starts)
            start.join();
        ASSERT_EQ(std::count(outcomes.begin(), outcomes.end(), DisplayClaim::Outcome::taken), 1);
        const size_t taker = static_cast<size_t>(
            std::find(outcomes.begin(), outcomes.end(), DisplayClaim::Outcome::taken) - outcomes.begin());
        for (size_t i = 0; i < claims.size(); ++i) {
            if (i == taker)
                continue;
            ASSERT_EQ(outcomes[i], DisplayClaim::Outcome::held);
            EXPECT_EQ(claims[i]->holder().socket, "/run/test/" + std::to_string(taker) + ".sock");
            EXPECT_EQ(claims[i]->holder().pid, ::getpid());
            EXPECT_EQ(claims[i]->holder().host, SingleInstance::hostName());
            EXPECT_TRUE(claims[i]->holderStillHolds());
        }
        // The holder goes: the others see it, and the next take holds.
        claims[taker].reset();
        const size_t next = taker == 0 ? 1 : 0;
        EXPECT_TRUE(test::pollUntil([&] { return !claims[next]->holderStillHolds(); }, 5s));
        EXPECT_EQ(claims[next]->take(recordOf("")), DisplayClaim::Outcome::taken);
    }
}

// The claim is the user's: another user's instance on the same display neither keeps this one's
// from starting nor is kept by it.
TEST(DisplayClaim, EachUserHasAClaimOfTheirOwn) {
    EXPECT_NE(DisplayClaim::selectionName(1000), DisplayClaim::selectionName(1001));
    EXPECT_NE(DisplayClaim::selectionName(1000).find("1000"), std::string::npos);
    auto mine = connectFor(testUser());
    auto theirs = connectFor(testUser(1));
    auto mineAgain = connectFor(testUser());
    ASSERT_EQ(theirs->take(recordOf("/theirs.sock")), DisplayClaim::Outcome::taken);
    EXPECT_EQ(mine->take(recordOf("/mine.sock")), DisplayClaim::Outcome::taken);
    EXPECT_EQ(mineAgain->take(recordOf("/mine-again.sock")), DisplayClaim::Outcome::held);
    EXPECT_EQ(mineAgain->holder().socket, "/mine.sock");
}

// Any client can hold a selection of any name. One that is not an instance is found holding it
// with nothing said of itself; asked to, a start takes the claim from that very window (which is
// told so), and never from another one that took it meanwhile.
TEST(DisplayClaim, AHolderThatIsNoInstanceCanBeReplacedAndOnlyThatOne) {
    const uid_t user = testUser();
    const std::string name = DisplayClaim::selectionName(user);
    auto squatter = std::make_unique<BareClient>();
    squatter->own(name);
    auto claim = connectFor(user);
    ASSERT_EQ(claim->take(recordOf("/mine.sock")), DisplayClaim::Outcome::held);
    EXPECT_EQ(claim->holder().pid, std::nullopt);
    EXPECT_EQ(claim->holder().socket, "");
    EXPECT_EQ(claim->holder().host, "");

    // Another one took it meanwhile: not taken from it.
    BareClient other;
    other.own(name);
    EXPECT_EQ(claim->take(recordOf("/mine.sock"), true), DisplayClaim::Outcome::held);
    EXPECT_EQ(other.ownerOf(name), other.window());
    // That one, found now, is replaced.
    EXPECT_EQ(claim->take(recordOf("/mine.sock"), true), DisplayClaim::Outcome::taken);
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> cleared{nullptr, &std::free};
    EXPECT_TRUE(test::pollUntil([&] { return (cleared = other.next(XCB_SELECTION_CLEAR)) != nullptr; }, 5s));
    auto later = connectFor(user);
    EXPECT_EQ(later->take(recordOf("/later.sock")), DisplayClaim::Outcome::held);
    EXPECT_EQ(later->holder().socket, "/mine.sock");
}

// While held: requests for the selection's content are refused at once (no requester waits), a
// later start's knock is heard, and losing the claim to another client is said once.
TEST(DisplayClaim, TheHolderAnswersRequestsHearsKnocksAndSaysWhenItLosesTheClaim) {
    const uid_t user = testUser();
    const std::string name = DisplayClaim::selectionName(user);
    auto claim = connectFor(user);
    ASSERT_EQ(claim->take(recordOf("/mine.sock")), DisplayClaim::Outcome::taken);
    auto log = std::make_shared<sim::CapturingLogSink>();
    int knocks = 0;
    claim->watch(log, ":test", [&knocks] { ++knocks; });

    BareClient requester;
    requester.ask(name);
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> answer{nullptr, &std::free};
    ASSERT_TRUE(test::waitFor([&] { return (answer = requester.next(XCB_SELECTION_NOTIFY)) != nullptr; }));
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get());
    EXPECT_EQ(notify->property, xcb_atom_t{XCB_ATOM_NONE});
    EXPECT_EQ(notify->requestor, requester.window());

    auto later = connectFor(user);
    ASSERT_EQ(later->take(recordOf("/later.sock")), DisplayClaim::Outcome::held);
    later->knock();
    EXPECT_TRUE(test::waitFor([&] { return knocks == 1; }));
    EXPECT_EQ(log->messages().size(), 0u);

    BareClient thief;
    thief.own(name);
    const std::string said = "another program took the instance claim " + name +
                             " of display :test from this instance; a later start may run beside it";
    EXPECT_TRUE(test::waitFor([&] { return log->messages("app").size() == 1; }));
    // Taken from it again, and a knock after: by the time that is heard, all before it was read.
    BareClient again;
    again.own(name);
    later->knock();
    EXPECT_TRUE(test::waitFor([&] { return knocks == 2; }));
    EXPECT_EQ(log->messages("app"), std::vector<std::string>{said});
    claim->stopWatching();
}

// The display going away while the claim is held: said once, and the dead connection is not
// watched any further.
TEST(DisplayClaim, TheDisplayGoingAwayIsSaidOnce) {
    namespace fs = std::filesystem;
    char folder[] = "/tmp/ovrik-claim-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string number = std::string(folder) + "/number";
    FILE* started = ::popen(
        ("Xvfb -displayfd 3 -nolisten tcp -screen 0 320x240x24 3>'" + number + "' >/dev/null 2>&1 & echo $!")
            .c_str(),
        "r");
    ASSERT_NE(started, nullptr);
    std::array<char, 32> line{};
    const pid_t server = std::fgets(line.data(), line.size(), started) ? std::atoi(line.data()) : 0;
    ::pclose(started);
    ASSERT_GT(server, 0);
    // The server writes its number and a line break once it takes connections.
    std::string display;
    EXPECT_TRUE(test::pollUntil(
        [&] {
            std::ifstream in(number);
            std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (written.empty() || written.back() != '\n')
                return false;
            display = ":" + written.substr(0, written.size() - 1);
            return true;
        },
        10s));
    ASSERT_FALSE(display.empty());
    auto claim = connectFor(testUser(), display);
    ASSERT_TRUE(claim);
    ASSERT_EQ(claim->take(recordOf("/mine.sock")), DisplayClaim::Outcome::taken);
    auto log = std::make_shared<sim::CapturingLogSink>();
    claim->watch(log, display, [] {});
    ::kill(server, SIGTERM);
    EXPECT_TRUE(test::waitFor([&] { return log->messages("app").size() == 1; }, 10s));
    for (int turn = 0; turn < 20; ++turn)
        test::pump();
    EXPECT_EQ(log->messages("app"), std::vector<std::string>{"lost the connection to the X display " +
                                                             display + " that holds the instance claim"});
    claim->stopWatching();
    claim.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
} // namespace ovrik::qt
