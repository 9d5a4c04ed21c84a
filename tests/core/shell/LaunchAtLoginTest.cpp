/*
 * Checks that LaunchAtLogin's setEnabled asks the simulated login-items service to register or
 * unregister only when the current status disagrees with the requested value. It also checks that
 * a user's own entry, which is left alone, and a failed call are each logged. Each test puts a
 * capturing sink into the global Log and sets it back to null at the end, so records from one test
 * do not reach the next.
 */
#include "core/shell/LaunchAtLogin.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimLoginItems.h"

#include <gtest/gtest.h>

using namespace ovrik;
using platform::LoginItemStatus;

// Per the table, requiresApproval counts as off when turning on, so it registers again, and as on
// when turning off, so it unregisters. notFound behaves like notRegistered, and userEntry never
// calls the system either way.
TEST(LaunchAtLogin, CallsTheSystemOnlyWhenTheStatusDiffers) {
    struct Case {
        LoginItemStatus status;
        bool on;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {LoginItemStatus::notRegistered, true, {"register"}},
        {LoginItemStatus::requiresApproval, true, {"register"}},
        {LoginItemStatus::notFound, true, {"register"}},
        {LoginItemStatus::enabled, true, {}},
        {LoginItemStatus::enabled, false, {"unregister"}},
        {LoginItemStatus::requiresApproval, false, {"unregister"}},
        {LoginItemStatus::notRegistered, false, {}},
        {LoginItemStatus::notFound, false, {}},
        {LoginItemStatus::userEntry, true, {}},
        {LoginItemStatus::userEntry, false, {}},
    };
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    for (const auto& c : cases) {
        // A fresh service for each row, so calls from one row never show up in the next row's
        // calls.
        auto items = std::make_shared<sim::SimLoginItems>();
        items->current = c.status;
        LaunchAtLogin(items).setEnabled(c.on);
        // The streamed status number and flag identify which table row failed.
        EXPECT_EQ(items->calls, c.calls) << static_cast<int>(c.status) << " " << c.on;
    }
    // Only the user's own entries are reported, once each: they are why nothing changed.
    const auto records = sink->records();
    // Only the two userEntry rows log. Every other row logs nothing, whether or not it called the
    // system.
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.level, platform::LogLevel::Notice);
        EXPECT_NE(r.message.find("user's own login item"), std::string::npos) << r.message;
    }
    Log::setSink(nullptr);
}

TEST(LaunchAtLogin, FailureIsLoggedWithTheRequestedValue) {
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    for (bool on : {true, false}) {
        sink->clear();
        auto items = std::make_shared<sim::SimLoginItems>();
        // Each start status disagrees with the requested value, so a call is always made and the
        // set failure makes it fail.
        items->current = on ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
        items->failure = "cannot write /x: Permission denied";
        LaunchAtLogin(items).setEnabled(on);
        const auto records = sink->records();
        ASSERT_EQ(records.size(), 1u);
        const auto& r = records.front();
        EXPECT_EQ(r.category, "app");
        EXPECT_EQ(r.level, platform::LogLevel::Error);
        // The whole message must equal formatLogMessage applied to the requested flag and the
        // failure text, so the flag is shown in the %{bool}d slot.
        EXPECT_EQ(r.message, formatLogMessage("failed to set launch-at-login to %{bool}d: %{public}s",
                                              {on, "cannot write /x: Permission denied"}, false));
        // Checked again on its own, so the failure text is proven to appear verbatim in the
        // message.
        EXPECT_NE(r.message.find("cannot write /x: Permission denied"), std::string::npos);
    }
    Log::setSink(nullptr);
}
