#pragma once
// A scripted back end for the hardware reader, for the tests of the pages that
// read the inventory.
#include <memory>
#include <vector>

#include <gmock/gmock.h>

#include "velquist/hardware/HardwareInfo.h"
#include "MockPlatformHardwareInfo.h"

namespace velquist::testsupport {

using namespace velquist::hardware;

using FakeBackEnd = velquist::testsupport::MockPlatformHardwareInfo;

// Gives the program's reader a back end that answers every read with nothing,
// so that no test reads this machine's hardware.
void InstallQuietHardware();

} // namespace velquist::testsupport
