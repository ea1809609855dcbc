#include "FakeHardware.h"

#include "Models/Hardware/HardwareInfoMapper.h"

namespace velquist::testsupport {

void InstallQuietHardware() {
    auto backEnd = std::make_unique<::testing::NiceMock<FakeBackEnd>>();
    ON_CALL(*backEnd, GetOperatingSystem()).WillByDefault(::testing::Return(std::make_shared<OS>()));
    ON_CALL(*backEnd, GetMemoryStatus()).WillByDefault(::testing::Return(std::make_shared<MemoryStatus>()));
    models::hardware::HardwareInfoMapper::UseHardware(std::make_unique<HardwareInfo>(std::move(backEnd)));
}

} // namespace velquist::testsupport
