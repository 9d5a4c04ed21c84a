#pragma once

#include "platform/WindowServer.h"
#include "platform/x11/X11WindowTable.h"

#include <memory>

namespace ovrik::x11 {

// The window server on X11 with an EWMH window manager: one group of desktops spanning every
// monitor (desktop n is space n + 1), the managed client windows, and their facts as records.
// Normal and dialog windows have level 0; every managed window counts as ordered in, minimized
// ones included; a dialog's parent is the window it is transient for. A record's pid, and a
// process serial, is the instance id of the window's application (X11Applications). Windows are
// read from the window table, so a listing costs the same round trips however many there are.
class X11WindowServer : public platform::WindowServer {
public:
    explicit X11WindowServer(std::shared_ptr<X11WindowTable> table)
        : table_(std::move(table)), conn_(table_->connection()) {}

    static uint64_t spaceOfDesktop(uint32_t desktop) { return uint64_t(desktop) + 1; }
    static uint32_t desktopOfSpace(uint64_t space) { return static_cast<uint32_t>(space - 1); }
    static constexpr const char* kDisplayIdentifier = "x11-desktops";

    std::vector<platform::ManagedDisplay> managedDisplaySpaces() override;
    std::optional<std::vector<uint32_t>> windowsOnSpaces(const std::vector<uint64_t>& spaces) override;
    std::optional<std::vector<platform::WindowRecord>>
    queryWindows(const std::vector<uint32_t>& numbers) override;
    std::optional<std::string> windowTitleProperty(uint32_t number) override;

    uint64_t currentSpace(const std::string& display) override;
    int spaceType(uint64_t space) override;
    std::optional<std::vector<uint64_t>> spacesForWindow(uint32_t number) override;
    std::optional<platform::ProcessSerial> processForPid(int32_t pid) override;
    bool setFrontProcess(platform::ProcessSerial process, uint32_t window, uint32_t options) override;
    bool postEventRecord(platform::ProcessSerial process, const platform::EventRecord& record) override;
    bool setSpaceFrontProcess(uint64_t space, platform::ProcessSerial process) override;
    std::shared_ptr<void> holdReading() override { return table_->hold(); }
    std::shared_ptr<const void> currentReading() override { return table_->clients(); }
    std::shared_ptr<void> holdReading(std::shared_ptr<const void> reading) override {
        return table_->hold(std::static_pointer_cast<const X11WindowTable::Clients>(reading));
    }
    uint64_t readingCount() const override { return table_->readingCount(); }

private:
    bool hasWindows(int32_t app);

    std::shared_ptr<X11WindowTable> table_;
    std::shared_ptr<X11Connection> conn_;
};

} // namespace ovrik::x11
