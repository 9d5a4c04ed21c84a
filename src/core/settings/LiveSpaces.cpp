/*
 * Holds the latest desktop list: refresh() runs the reader on a concurrent background queue and
 * hands its result back on the main queue, and create() ties platform change notices to refresh().
 */
#include "core/settings/LiveSpaces.h"

namespace ovrik {

LiveSpaces::LiveSpaces(platform::Runtime& runtime, Reader reader)
    : runtime_(runtime), reader_(std::move(reader)),
      queue_(runtime.makeConcurrentQueue("com.fennmoor.ovrik.desktops-read")) {}

std::shared_ptr<LiveSpaces> LiveSpaces::create(platform::Runtime& runtime, Reader reader,
                                               const std::shared_ptr<platform::SpaceNotices>& notices) {
    // The constructor is private, so create() builds the object with new and wires the notices
    // once it is shared.
    std::shared_ptr<LiveSpaces> self(new LiveSpaces(runtime, std::move(reader)));
    if (notices) {
        std::weak_ptr<LiveSpaces> weak = self;
        self->subscription_ = notices->observeSpaceChanges([weak] {
            auto live = weak.lock();
            if (!live)
                return;
            live->refresh();
            // A switch may still be under way when it is first reported.
            live->runtime_.main().asyncAfter(kSecondLook, [weak] {
                if (auto again = weak.lock())
                    again->refresh();
            });
        });
    }
    return self;
}

void LiveSpaces::refresh() {
    std::weak_ptr<LiveSpaces> weak = weak_from_this();
    // The reader is copied and the object held weakly, so a read finishing after the object is
    // gone is simply dropped.
    queue_->async([weak, reader = reader_, &main = runtime_.main()] {
        auto spaces = reader();
        main.async([weak, spaces = std::move(spaces)]() mutable {
            auto self = weak.lock();
            if (!self)
                return;
            self->spaces_ = std::move(spaces);
            self->changed.emit();
        });
    });
}

} // namespace ovrik
