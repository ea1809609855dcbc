#include <gtest/gtest.h>

#include "velquist/hardware/Battery.h"
#include "velquist/hardware/CPU.h"
#include "velquist/hardware/Components/AntivirusProduct.h"
#include "velquist/hardware/Drive.h"
#include "velquist/hardware/Memory.h"
#include "velquist/hardware/NetworkAdapter.h"
#include "velquist/hardware/OS.h"
#include "velquist/hardware/VideoController.h"

using namespace velquist::hardware;

TEST(Records, NewBatteryHasNoStatusTextForCodeZero) {
    Battery b;
    EXPECT_EQ(b.BatteryStatus, 0);
    EXPECT_EQ(b.BatteryStatusDescription(), "");
}

TEST(Records, BatteryStatusTextsByCode) {
    const std::pair<int, const char*> cases[] = {
        {1, "The battery is discharging"},
        {2, "The system has access to AC so no battery is being discharged. However, the battery is not necessarily "
            "charging."},
        {3, "Fully Charged"},
        {4, "Low"},
        {5, "Critical"},
        {6, "Charging"},
        {7, "Charging and High"},
        {8, "Charging and Low"},
        {9, "Charging and Critical"},
        {10, "No battery is installed"},
        {11, "Partially Charged"},
        {12, ""},
        {65535, ""}};
    for (auto [code, text] : cases) {
        Battery b;
        b.BatteryStatus = static_cast<std::uint16_t>(code);
        EXPECT_EQ(b.BatteryStatusDescription(), text) << code;
    }
}

TEST(Records, StoredBatteryTextWinsOverCode) {
    Battery b;
    b.BatteryStatus = 2;
    b.SetBatteryStatusDescription("Discharging");
    EXPECT_EQ(b.BatteryStatusDescription(), "Discharging");
    b.SetBatteryStatusDescription("");
    EXPECT_EQ(b.BatteryStatusDescription().substr(0, 26), "The system has access to A");
}

TEST(Records, BatteryTextFormUsesDerivedTextAndLeavesOutTheCode) {
    Battery b;
    b.BatteryStatus = 3;
    b.FullChargeCapacity = 100;
    EXPECT_EQ(b.ToString(),
              "FullChargeCapacity: 100\r\nDesignCapacity: 0\r\nBatteryStatusDescription: Fully Charged\r\n"
              "EstimatedChargeRemaining: 0\r\nEstimatedRunTime: 0\r\nExpectedLife: 0\r\nMaxRechargeTime: 0\r\n"
              "TimeOnBattery: 0\r\nTimeToFullCharge: 0\r\n");
}

TEST(Records, NewOsRendersEmptyValuesAndVersionZeroZero) {
    OS os;
    EXPECT_EQ(os.ToString(), "Name: \r\nVersion: \r\n");
    EXPECT_EQ(os.Version.ToString(), "0.0");
    EXPECT_EQ(os.Version.Build, -1);
    EXPECT_EQ(os.Version.Revision, -1);
    os.Name = "Debian GNU/Linux";
    os.VersionString = "12";
    EXPECT_EQ(os.ToString(), "Name: Debian GNU/Linux\r\nVersion: 12\r\n");
}

TEST(Records, NewNetworkAdapterHasEmptyAddressListsAndBroadcastDhcp) {
    NetworkAdapter a;
    EXPECT_TRUE(a.DefaultIPGatewayList.empty());
    EXPECT_TRUE(a.DNSServerSearchOrderList.empty());
    EXPECT_TRUE(a.IPAddressList.empty());
    EXPECT_TRUE(a.IPSubnetList.empty());
    EXPECT_EQ(a.DHCPServer.ToString(), "255.255.255.255");
}

TEST(Records, NetworkAdapterTextFormLeavesOutAddresses) {
    NetworkAdapter a;
    a.Name = "eth0";
    a.IPAddressList.push_back(IPAddress::Parse("10.1.2.3"));
    std::string text = a.ToString();
    EXPECT_EQ(text.find("10.1.2.3"), std::string::npos);
    EXPECT_EQ(text.find("DHCPServer"), std::string::npos);
    EXPECT_EQ(text.find("255.255.255.255"), std::string::npos);
    EXPECT_NE(text.find("Name: eth0\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 14), "DriverDate: \r\n");
}

TEST(Records, MemoryTypeWithoutMemberRendersItsNumber) {
    Memory m;
    m.MemoryType = static_cast<MemoryType>(23);
    EXPECT_NE(m.ToString().find("MemoryType: 23\r\n"), std::string::npos);
    m.MemoryType = static_cast<MemoryType>(24);
    EXPECT_NE(m.ToString().find("MemoryType: DDR3\r\n"), std::string::npos);
    m.FormFactor = FormFactor::SODIMM;
    EXPECT_NE(m.ToString().find("FormFactor: SODIMM\r\n"), std::string::npos);
    m.FormFactor = static_cast<FormFactor>(99);
    EXPECT_NE(m.ToString().find("FormFactor: 99\r\n"), std::string::npos);
}

TEST(Records, FormFactorNamesIncludeTheChipCarriers) {
    EXPECT_EQ(ToString(FormFactor::LCC), "LCC");
    EXPECT_EQ(ToString(FormFactor::PLCC), "PLCC");
    EXPECT_EQ(ToString(static_cast<FormFactor>(19)), "LCC");
    EXPECT_EQ(ParseFormFactorName("SODIMM"), FormFactor::SODIMM);
    EXPECT_EQ(ParseFormFactorName("sodimm"), std::nullopt);
    EXPECT_EQ(ParseFormFactorName("8"), std::nullopt);
    EXPECT_EQ(ParseFormFactor("8"), FormFactor::DIMM);
    EXPECT_EQ(ParseFormFactor("DDR4"), std::nullopt);
}

TEST(Records, CpuRendersLoadBeforeProcessorIdAndFlagsAsWords) {
    CPU c;
    c.NumberOfLogicalProcessors = 8;
    c.PercentProcessorTime = 42;
    c.ProcessorId = "0";
    c.VMMonitorModeExtensions = true;
    c.CpuCoreList.push_back({"cpu0", 7});
    std::string text = c.ToString();
    auto lp = text.find("NumberOfLogicalProcessors: 8\r\n");
    auto load = text.find("PercentProcessorTime: 42\r\n");
    auto id = text.find("ProcessorId: 0\r\n");
    ASSERT_NE(lp, std::string::npos);
    ASSERT_NE(load, std::string::npos);
    ASSERT_NE(id, std::string::npos);
    EXPECT_LT(lp, load);
    EXPECT_LT(load, id);
    EXPECT_NE(text.find("SecondLevelAddressTranslationExtensions: False\r\n"), std::string::npos);
    EXPECT_NE(text.find("VMMonitorModeExtensions: True\r\n"), std::string::npos);
    EXPECT_EQ(text.find("cpu0"), std::string::npos);
}

TEST(Records, TextFormsLeaveOutListsAndDeviceId) {
    VideoController v;
    v.PNPDeviceID = "PCI\\VEN_10DE&DEV_1C81";
    EXPECT_EQ(v.ToString().find("PNPDeviceID"), std::string::npos);
    EXPECT_EQ(v.ToString().find("VEN_10DE"), std::string::npos);
    EXPECT_EQ(v.ToString().substr(0, 14), "AdapterRAM: 0\r");

    Drive d;
    d.PartitionList.emplace_back();
    EXPECT_EQ(d.ToString().find("PartitionList"), std::string::npos);
    EXPECT_EQ(d.ToString().substr(0, 10), "Caption: \r");
    Partition p;
    EXPECT_EQ(p.ToString().find("VolumeList"), std::string::npos);
    EXPECT_EQ(p.ToString().substr(0, 17), "Bootable: False\r\n");
    Volume vol;
    vol.Size = 1234567890123ULL;
    EXPECT_NE(vol.ToString().find("Size: 1234567890123\r\n"), std::string::npos);
}

TEST(Records, AntivirusProductStartsEmpty) {
    Components::AntivirusProduct av;
    EXPECT_EQ(av.DisplayName, "");
    EXPECT_EQ(av.PathToSignedProductExe, "");
    EXPECT_EQ(av.ProductState, 0u);
}
