#pragma once
// A gmock back end for the hardware reader, shared by the tests of the reader's
// front, the inventory run and the pages that read the inventory.
#include <memory>
#include <vector>

#include <gmock/gmock.h>

#include "velquist/hardware/HardwareInfo.h"

namespace velquist::testsupport {

class MockPlatformHardwareInfo : public velquist::hardware::IPlatformHardwareInfo {
public:
    MOCK_METHOD(std::shared_ptr<velquist::hardware::OS>, GetOperatingSystem, (), (override));
    MOCK_METHOD(std::shared_ptr<velquist::hardware::MemoryStatus>, GetMemoryStatus, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Battery>, GetBatteryList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::BIOS>, GetBiosList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::ComputerSystem>, GetComputerSystemList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::CPU>, GetCpuList, (bool, int, bool), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Drive>, GetDriveList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Keyboard>, GetKeyboardList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Memory>, GetMemoryList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Monitor>, GetMonitorList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Motherboard>, GetMotherboardList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Mouse>, GetMouseList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::NetworkAdapter>, GetNetworkAdapterList, (bool, bool, int), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Printer>, GetPrinterList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::SoundDevice>, GetSoundDeviceList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::VideoController>, GetVideoControllerList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Components::AntivirusProduct>, GetAntivirusProductList, (), (override));
    MOCK_METHOD(bool, CheckLaptop, (), (override));
};

} // namespace velquist::testsupport
