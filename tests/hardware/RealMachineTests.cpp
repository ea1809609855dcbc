// The real Linux back end on this machine: only the shape of what it finds.
#if defined(__linux__)
#include <gtest/gtest.h>

#include "velquist/hardware/HardwareInfo.h"
#include "velquist/hardware/Linux/PlatformHardwareInfo.h"

using namespace velquist::hardware;

TEST(RealMachine, LinuxBackEndReadsThisMachine) {
    HardwareInfo hw; // picks the Linux back end with the real sources
    hw.RefreshOperatingSystem();
    hw.RefreshMemoryStatus();
    hw.RefreshCPUList(true, 50, true);
    hw.RefreshDriveList();
    hw.RefreshNetworkAdapterList(true, true, 50);
    hw.RefreshBatteryList();
    hw.RefreshVideoControllerList();
    hw.RefreshSoundDeviceList();
    hw.RefreshMemoryList();

    EXPECT_FALSE(hw.OperatingSystem()->Name.empty());
    EXPECT_GT(hw.MemoryStatus()->TotalPhysical, 0u);
    EXPECT_LE(hw.MemoryStatus()->AvailablePhysical, hw.MemoryStatus()->TotalPhysical);
    ASSERT_FALSE(hw.CpuList().empty());
    std::size_t logical = 0;
    for (const auto& cpu : hw.CpuList()) {
        EXPECT_FALSE(cpu.CpuCoreList.empty());
        EXPECT_LE(cpu.PercentProcessorTime, 100u);
        logical += cpu.CpuCoreList.size();
    }
    EXPECT_GE(logical, 1u);
    ASSERT_GE(hw.DriveList().size(), 1u);
    EXPECT_EQ(hw.DriveList()[0].PartitionList.size(), 1u);
    bool loopback = false;
    for (const auto& a : hw.NetworkAdapterList()) loopback = loopback || a.Name == "lo";
    EXPECT_TRUE(loopback);
}
#endif
