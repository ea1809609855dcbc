#pragma once
#include "velquist/core/Models/NetworkEnum.h"

namespace velquist::events {

// Sent on the default channel after the user picked a server region (also the
// one already in force); the region is already saved.
class NetworkChangedEvent {
public:
    NetworkChangedEvent() = default;
    models::NetworkEnum CurrentNetwork = models::NetworkEnum::China;
};

} // namespace velquist::events
