#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "velquist/hardware/HardwareInfo.h"
#include "MockPlatformHardwareInfo.h"
#include "velquist/hardware/Linux/PlatformHardwareInfo.h"
#include "velquist/hardware/Mac/PlatformHardwareInfo.h"
#include "velquist/hardware/PlatformNotSupportedError.h"

using namespace velquist::hardware;
using ::testing::_;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::Throw;

namespace {

using MockBackEnd = velquist::testsupport::MockPlatformHardwareInfo;

template <typename T>
std::vector<T> One() {
    return std::vector<T>(1);
}

void ExpectFullRefresh(MockBackEnd& m) {
    auto os = std::make_shared<OS>();
    os->Name = "Fake OS";
    auto mem = std::make_shared<MemoryStatus>();
    mem->TotalPhysical = 42;
    InSequence order;
    EXPECT_CALL(m, GetOperatingSystem()).WillOnce(Return(os));
    EXPECT_CALL(m, GetMemoryStatus()).WillOnce(Return(mem));
    EXPECT_CALL(m, GetBatteryList()).WillOnce(Return(One<Battery>()));
    EXPECT_CALL(m, GetBiosList()).WillOnce(Return(One<BIOS>()));
    EXPECT_CALL(m, GetComputerSystemList()).WillOnce(Return(One<ComputerSystem>()));
    EXPECT_CALL(m, GetCpuList(true, 500, true)).WillOnce(Return(One<CPU>()));
    EXPECT_CALL(m, GetDriveList()).WillOnce(Return(One<Drive>()));
    EXPECT_CALL(m, GetKeyboardList()).WillOnce(Return(One<Keyboard>()));
    EXPECT_CALL(m, GetMemoryList()).WillOnce(Return(One<Memory>()));
    EXPECT_CALL(m, GetMonitorList()).WillOnce(Return(One<Monitor>()));
    EXPECT_CALL(m, GetMotherboardList()).WillOnce(Return(One<Motherboard>()));
    EXPECT_CALL(m, GetMouseList()).WillOnce(Return(One<Mouse>()));
    EXPECT_CALL(m, GetNetworkAdapterList(true, true, 1000)).WillOnce(Return(One<NetworkAdapter>()));
    EXPECT_CALL(m, GetPrinterList()).WillOnce(Return(One<Printer>()));
    EXPECT_CALL(m, GetSoundDeviceList()).WillOnce(Return(One<SoundDevice>()));
    EXPECT_CALL(m, GetVideoControllerList()).WillOnce(Return(One<VideoController>()));
}

} // namespace

TEST(Front, NewFrontHoldsInitialValues) {
    auto mock = std::make_unique<MockBackEnd>();
    HardwareInfo hw(std::move(mock));
    EXPECT_FALSE(hw.IsLaptop());
    ASSERT_NE(hw.OperatingSystem(), nullptr);
    EXPECT_EQ(hw.OperatingSystem()->Version.ToString(), "0.0");
    ASSERT_NE(hw.MemoryStatus(), nullptr);
    EXPECT_EQ(hw.MemoryStatus()->TotalPhysical, 0u);
    EXPECT_TRUE(hw.BatteryList().empty());
    EXPECT_TRUE(hw.BiosList().empty());
    EXPECT_TRUE(hw.ComputerSystemList().empty());
    EXPECT_TRUE(hw.CpuList().empty());
    EXPECT_TRUE(hw.DriveList().empty());
    EXPECT_TRUE(hw.KeyboardList().empty());
    EXPECT_TRUE(hw.MemoryList().empty());
    EXPECT_TRUE(hw.MonitorList().empty());
    EXPECT_TRUE(hw.MotherboardList().empty());
    EXPECT_TRUE(hw.MouseList().empty());
    EXPECT_TRUE(hw.NetworkAdapterList().empty());
    EXPECT_TRUE(hw.PrinterList().empty());
    EXPECT_TRUE(hw.SoundDeviceList().empty());
    EXPECT_TRUE(hw.VideoControllerList().empty());
    EXPECT_TRUE(hw.AntivirusProductList().empty());
}

TEST(Front, RefreshAllRunsInOrderAndLeavesAntivirusAndLaptopAlone) {
    auto mock = std::make_unique<MockBackEnd>();
    ExpectFullRefresh(*mock);
    EXPECT_CALL(*mock, GetAntivirusProductList()).Times(0);
    EXPECT_CALL(*mock, CheckLaptop()).Times(0);
    HardwareInfo hw(std::move(mock));
    hw.RefreshAll();
    EXPECT_EQ(hw.OperatingSystem()->Name, "Fake OS");
    EXPECT_EQ(hw.MemoryStatus()->TotalPhysical, 42u);
    EXPECT_EQ(hw.BatteryList().size(), 1u);
    EXPECT_EQ(hw.BiosList().size(), 1u);
    EXPECT_EQ(hw.ComputerSystemList().size(), 1u);
    EXPECT_EQ(hw.CpuList().size(), 1u);
    EXPECT_EQ(hw.DriveList().size(), 1u);
    EXPECT_EQ(hw.KeyboardList().size(), 1u);
    EXPECT_EQ(hw.MemoryList().size(), 1u);
    EXPECT_EQ(hw.MonitorList().size(), 1u);
    EXPECT_EQ(hw.MotherboardList().size(), 1u);
    EXPECT_EQ(hw.MouseList().size(), 1u);
    EXPECT_EQ(hw.NetworkAdapterList().size(), 1u);
    EXPECT_EQ(hw.PrinterList().size(), 1u);
    EXPECT_EQ(hw.SoundDeviceList().size(), 1u);
    EXPECT_EQ(hw.VideoControllerList().size(), 1u);
    EXPECT_TRUE(hw.AntivirusProductList().empty());
    EXPECT_FALSE(hw.IsLaptop());
}

TEST(Front, RefreshesPassTheCallersArgumentsAndDefaults) {
    auto mock = std::make_unique<MockBackEnd>();
    EXPECT_CALL(*mock, GetNetworkAdapterList(false, true, 0)).WillOnce(Return(One<NetworkAdapter>()));
    EXPECT_CALL(*mock, GetNetworkAdapterList(true, true, 1000)).WillOnce(Return(std::vector<NetworkAdapter>(2)));
    EXPECT_CALL(*mock, GetCpuList(true, 500, true)).WillOnce(Return(One<CPU>()));
    EXPECT_CALL(*mock, GetCpuList(false, 7, false)).WillOnce(Return(std::vector<CPU>(3)));
    EXPECT_CALL(*mock, CheckLaptop()).WillOnce(Return(true));
    Components::AntivirusProduct av;
    av.DisplayName = "Defender";
    EXPECT_CALL(*mock, GetAntivirusProductList()).WillOnce(Return(std::vector<Components::AntivirusProduct>{av}));
    HardwareInfo hw(std::move(mock));
    hw.RefreshNetworkAdapterList(false, true, 0);
    EXPECT_EQ(hw.NetworkAdapterList().size(), 1u);
    hw.RefreshNetworkAdapterList();
    EXPECT_EQ(hw.NetworkAdapterList().size(), 2u);
    hw.RefreshCPUList();
    EXPECT_EQ(hw.CpuList().size(), 1u);
    hw.RefreshCPUList(false, 7, false);
    EXPECT_EQ(hw.CpuList().size(), 3u);
    hw.RefreshIsLaptop();
    EXPECT_TRUE(hw.IsLaptop());
    hw.RefreshAntivirusProductList();
    ASSERT_EQ(hw.AntivirusProductList().size(), 1u);
    EXPECT_EQ(hw.AntivirusProductList()[0].DisplayName, "Defender");
}

TEST(Front, FailingStepPropagatesAndStopsRefreshAll) {
    auto mock = std::make_unique<MockBackEnd>();
    auto os = std::make_shared<OS>();
    os->Name = "first";
    auto mem = std::make_shared<MemoryStatus>();
    EXPECT_CALL(*mock, GetOperatingSystem()).WillOnce(Return(os));
    EXPECT_CALL(*mock, GetMemoryStatus()).WillOnce(Return(mem));
    EXPECT_CALL(*mock, GetBatteryList()).WillOnce(Return(One<Battery>()));
    EXPECT_CALL(*mock, GetBiosList()).WillOnce(Throw(std::runtime_error("WMI failed")));
    EXPECT_CALL(*mock, GetComputerSystemList()).Times(0);
    EXPECT_CALL(*mock, GetVideoControllerList()).Times(0);
    HardwareInfo hw(std::move(mock));
    EXPECT_THROW(hw.RefreshAll(), std::runtime_error);
    EXPECT_EQ(hw.OperatingSystem()->Name, "first");
    EXPECT_EQ(hw.BatteryList().size(), 1u);
    EXPECT_TRUE(hw.BiosList().empty());
}

TEST(Front, KeptObjectsAreSharedNotCopied) {
    auto mock = std::make_unique<MockBackEnd>();
    auto mem = std::make_shared<MemoryStatus>();
    EXPECT_CALL(*mock, GetMemoryStatus()).WillRepeatedly(Return(mem));
    HardwareInfo hw(std::move(mock));
    hw.RefreshMemoryStatus();
    auto taken = hw.MemoryStatus();
    mem->AvailablePhysical = 7; // a back end updating its kept object in place
    EXPECT_EQ(taken->AvailablePhysical, 7u);
    EXPECT_EQ(taken.get(), mem.get());
}

TEST(Front, BackEndChoiceByRunningSystem) {
    auto mac = HardwareInfo::CreatePlatformHardwareInfo(RunningSystem::MacOS, std::nullopt);
    EXPECT_NE(dynamic_cast<Mac::PlatformHardwareInfo*>(mac.get()), nullptr);
    auto linuxBackEnd = HardwareInfo::CreatePlatformHardwareInfo(RunningSystem::Linux, std::nullopt);
    EXPECT_NE(dynamic_cast<Linux::PlatformHardwareInfo*>(linuxBackEnd.get()), nullptr);
    try {
        HardwareInfo::CreatePlatformHardwareInfo(RunningSystem::Other, std::nullopt);
        FAIL() << "an unknown system has no back end";
    } catch (const PlatformNotSupportedError& e) {
        EXPECT_STREQ(e.what(), "Operation is not supported on this platform.");
    }
#if !defined(_WIN32)
    // WMI exists only on Windows: elsewhere choosing it fails the construction.
    EXPECT_THROW(HardwareInfo::CreatePlatformHardwareInfo(RunningSystem::Windows, std::chrono::seconds(5)),
                 PlatformNotSupportedError);
#endif
#if defined(__linux__)
    EXPECT_EQ(HardwareInfo::CurrentSystem(), RunningSystem::Linux);
#elif defined(_WIN32)
    EXPECT_EQ(HardwareInfo::CurrentSystem(), RunningSystem::Windows);
#endif
}

TEST(Front, LinuxAndMacAnswerNoAntivirusAndNoLaptop) {
    for (auto system : {RunningSystem::Linux, RunningSystem::MacOS}) {
        HardwareInfo hw(HardwareInfo::CreatePlatformHardwareInfo(system, std::nullopt));
        hw.RefreshAntivirusProductList();
        hw.RefreshIsLaptop();
        EXPECT_TRUE(hw.AntivirusProductList().empty());
        EXPECT_FALSE(hw.IsLaptop());
    }
}
