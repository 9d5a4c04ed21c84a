#include "platform/linux/StderrLogSink.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(StderrLogSink, OneLinePerRecord) {
    platform::LogRecord r{"com.fennmoor.ovrik", "config", platform::LogLevel::Error, "bad\nline"};
    EXPECT_EQ(linux_::StderrLogSink::formatLine(r, "T"), "T [com.fennmoor.ovrik:config] error: bad line\n");
}
