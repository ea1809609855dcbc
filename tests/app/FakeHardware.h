#pragma once
// A scripted back end for the hardware reader, for the tests of the pages that
// read the inventory.
#include <memory>
#include <vector>

#include <gmock/gmock.h>

#include "HardwareInfo.h"

namespace velquist::testsupport {

using namespace velquist::hardware;

class FakeBackEnd : public IPlatformHardwareInfo {
public:
    MOCK_METHOD(std::shared_ptr<OS>, GetOperatingSystem, (), (override));
    MOCK_METHOD(std::shared_ptr<MemoryStatus>, GetMemoryStatus, (), (override));
    MOCK_METHOD(std::vector<Battery>, GetBatteryList, (), (override));
    MOCK_METHOD(std::vector<BIOS>, GetBiosList, (), (override));
    MOCK_METHOD(std::vector<ComputerSystem>, GetComputerSystemList, (), (override));
    MOCK_METHOD(std::vector<CPU>, GetCpuList, (bool, int, bool), (override));
    MOCK_METHOD(std::vector<Drive>, GetDriveList, (), (override));
    MOCK_METHOD(std::vector<Keyboard>, GetKeyboardList, (), (override));
    MOCK_METHOD(std::vector<Memory>, GetMemoryList, (), (override));
    MOCK_METHOD(std::vector<Monitor>, GetMonitorList, (), (override));
    MOCK_METHOD(std::vector<Motherboard>, GetMotherboardList, (), (override));
    MOCK_METHOD(std::vector<Mouse>, GetMouseList, (), (override));
    MOCK_METHOD(std::vector<NetworkAdapter>, GetNetworkAdapterList, (bool, bool, int), (override));
    MOCK_METHOD(std::vector<Printer>, GetPrinterList, (), (override));
    MOCK_METHOD(std::vector<SoundDevice>, GetSoundDeviceList, (), (override));
    MOCK_METHOD(std::vector<VideoController>, GetVideoControllerList, (), (override));
    MOCK_METHOD(std::vector<velquist::hardware::Components::AntivirusProduct>, GetAntivirusProductList, (),
                (override));
    MOCK_METHOD(bool, CheckLaptop, (), (override));
};

// Gives the program's reader a back end that answers every read with nothing,
// so that no test reads this machine's hardware.
void InstallQuietHardware();

} // namespace velquist::testsupport
