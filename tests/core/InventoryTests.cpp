#include <cctype>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "velquist/hardware/HardwareInfo.h"
#include "MockPlatformHardwareInfo.h"
#include "velquist/core/Models/Inventory.h"

using namespace velquist::hardware;
using namespace velquist::models;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::Throw;

namespace {

using FakeBackEnd = velquist::testsupport::MockPlatformHardwareInfo;

Volume Vol(const std::string& name) {
    Volume v;
    v.Name = name;
    return v;
}

Drive DriveWith(std::vector<Volume> volumes) {
    Partition p;
    p.VolumeList = std::move(volumes);
    Drive d;
    d.PartitionList.push_back(p);
    return d;
}

struct Recorded {
    std::vector<std::string> order;
    std::optional<GpuStage> gpu;
    std::optional<NetworkStage> network;
    std::optional<HardwareStage> hardware;
};

InventoryRun::Callbacks Record(Recorded& r) {
    return {[&r](GpuStage s) {
                r.order.push_back("gpu");
                r.gpu = std::move(s);
            },
            [&r](NetworkStage s) {
                r.order.push_back("network");
                r.network = std::move(s);
            },
            [&r](HardwareStage s) {
                r.order.push_back("hardware");
                r.hardware = std::move(s);
            },
            {}};
}

TEST(InventoryRunTest, ReadsInTheFixedOrderAndHandsOnEachStage) {
    auto backEnd = std::make_unique<FakeBackEnd>();
    auto os = std::make_shared<OS>();
    os->Name = "Windows 11 Pro";
    os->VersionString = "10.0.22621";
    os->Version = {10, 0, 22621, -1};
    VideoController gpu;
    gpu.Name = "NVIDIA GeForce RTX 4070";
    Memory m1, m2;
    m1.Capacity = 8;
    m2.Capacity = 16;
    auto status = std::make_shared<MemoryStatus>();
    status->TotalPhysical = 24;
    {
        InSequence order;
        EXPECT_CALL(*backEnd, GetOperatingSystem()).WillOnce(Return(os));
        EXPECT_CALL(*backEnd, GetVideoControllerList()).WillOnce(Return(std::vector<VideoController>{gpu}));
        EXPECT_CALL(*backEnd, CheckLaptop()).WillOnce(Return(true));
        EXPECT_CALL(*backEnd, GetNetworkAdapterList(false, true, 0)).WillOnce(Return(std::vector<NetworkAdapter>(2)));
        EXPECT_CALL(*backEnd, GetCpuList(true, 500, true)).WillOnce(Return(std::vector<CPU>(1)));
        EXPECT_CALL(*backEnd, GetMemoryList()).WillOnce(Return(std::vector<Memory>{m1, m2}));
        EXPECT_CALL(*backEnd, GetMemoryStatus()).WillOnce(Return(status));
        EXPECT_CALL(*backEnd, GetDriveList())
            .WillOnce(Return(std::vector<Drive>{DriveWith({Vol("D:"), Vol(" ")}), DriveWith({Vol("C:"), Vol("")})}));
        EXPECT_CALL(*backEnd, GetBatteryList()).WillOnce(Return(std::vector<Battery>{}));
        EXPECT_CALL(*backEnd, GetComputerSystemList()).WillOnce(Return(std::vector<ComputerSystem>(1)));
        EXPECT_CALL(*backEnd, GetAntivirusProductList())
            .WillOnce(Return(std::vector<velquist::hardware::Components::AntivirusProduct>(2)));
    }
    HardwareInfo reader(std::move(backEnd));
    Recorded r;
    InventoryRun::Run(reader, Record(r));

    EXPECT_EQ(r.order, (std::vector<std::string>{"gpu", "network", "hardware"}));
    ASSERT_TRUE(r.gpu && r.gpu->OS);
    EXPECT_TRUE(r.gpu->Succeeded);
    EXPECT_EQ(r.gpu->OS->Name, "Windows 11 Pro");
    EXPECT_TRUE(r.gpu->OS->IsWin11);
    EXPECT_TRUE(r.gpu->IsLaptop);
    ASSERT_EQ(r.gpu->Gpus.size(), 1u);
    EXPECT_EQ(r.network->Adapters.size(), 2u);
    ASSERT_TRUE(r.hardware);
    EXPECT_TRUE(r.hardware->Succeeded);
    ASSERT_EQ(r.hardware->MemoryList->size(), 2u);
    EXPECT_EQ((*r.hardware->MemoryList)[0].Capacity, 8u);
    EXPECT_EQ((*r.hardware->MemoryList)[1].Capacity, 16u);
    EXPECT_EQ(r.hardware->Memory->TotalPhysical, 24u);
    ASSERT_EQ(r.hardware->Volumes->size(), 2u);
    EXPECT_EQ((*r.hardware->Volumes)[0].Name, "C:");
    EXPECT_EQ((*r.hardware->Volumes)[1].Name, "D:");
    EXPECT_EQ(r.hardware->Disks->at(0).PartitionList[0].VolumeList.size(), 2u); // blank name kept in Disks
    EXPECT_EQ(r.hardware->AntivirusProducts->size(), 2u);
}

// A failure at any one step is reported in its stage and the others still run.
class InventoryFailureAt : public ::testing::TestWithParam<int> {};

TEST_P(InventoryFailureAt, LaterStepsStillRun) {
    const int failing = GetParam();
    auto backEnd = std::make_unique<NiceMock<FakeBackEnd>>();
    const auto boom = std::runtime_error("WMI query failed");
    int step = 0;
    auto maybeFail = [&]() {
        if (step++ == failing) throw boom;
    };
    ON_CALL(*backEnd, GetOperatingSystem()).WillByDefault([&] {
        maybeFail();
        return std::make_shared<OS>();
    });
    ON_CALL(*backEnd, GetVideoControllerList()).WillByDefault([&] {
        maybeFail();
        return std::vector<VideoController>(1);
    });
    ON_CALL(*backEnd, CheckLaptop()).WillByDefault([&] {
        maybeFail();
        return true;
    });
    ON_CALL(*backEnd, GetNetworkAdapterList).WillByDefault([&](bool, bool, int) {
        maybeFail();
        return std::vector<NetworkAdapter>(1);
    });
    ON_CALL(*backEnd, GetCpuList).WillByDefault([&](bool, int, bool) {
        maybeFail();
        return std::vector<CPU>(1);
    });
    ON_CALL(*backEnd, GetMemoryList()).WillByDefault([&] {
        maybeFail();
        return std::vector<Memory>(1);
    });
    ON_CALL(*backEnd, GetMemoryStatus()).WillByDefault([&] {
        maybeFail();
        return std::make_shared<MemoryStatus>();
    });
    ON_CALL(*backEnd, GetDriveList()).WillByDefault([&] {
        maybeFail();
        return std::vector<Drive>(1);
    });
    ON_CALL(*backEnd, GetBatteryList()).WillByDefault([&] {
        maybeFail();
        return std::vector<Battery>(1);
    });
    ON_CALL(*backEnd, GetComputerSystemList()).WillByDefault([&] {
        maybeFail();
        return std::vector<ComputerSystem>(1);
    });
    ON_CALL(*backEnd, GetAntivirusProductList()).WillByDefault([&] {
        maybeFail();
        return std::vector<velquist::hardware::Components::AntivirusProduct>(1);
    });
    HardwareInfo reader(std::move(backEnd));
    Recorded r;
    InventoryRun::Run(reader, Record(r));

    EXPECT_EQ(step, 11); // every step ran
    EXPECT_EQ(r.order, (std::vector<std::string>{"gpu", "network", "hardware"}));
    EXPECT_EQ(r.gpu->Succeeded, failing > 2);
    EXPECT_EQ(r.network->Succeeded, failing != 3);
    EXPECT_EQ(r.hardware->Succeeded, failing < 4);
    if (failing <= 2) {
        EXPECT_THAT(r.gpu->Error, ::testing::HasSubstr("WMI query failed"));
    }
    if (failing >= 4) {
        ASSERT_EQ(r.hardware->Errors.size(), 1u);
        EXPECT_THAT(r.hardware->Errors[0], ::testing::HasSubstr("WMI query failed"));
    }
    EXPECT_EQ(r.gpu->Gpus.size(), failing == 1 ? 0u : 1u);
    EXPECT_EQ(r.hardware->Cpus.has_value(), failing != 4);
    EXPECT_EQ(r.hardware->Memory.has_value(), failing != 6);
    EXPECT_EQ(r.hardware->Volumes.has_value(), failing != 7);
    EXPECT_EQ(r.hardware->AntivirusProducts.has_value(), failing != 10);
}

INSTANTIATE_TEST_SUITE_P(Steps, InventoryFailureAt, ::testing::Range(0, 11));

// A stop between two steps ends the run there: the reader is not asked again
// and no later stage is handed on.
TEST(InventoryRunTest, StopsBeforeTheNextStepWhenAskedTo) {
    auto backEnd = std::make_unique<FakeBackEnd>();
    std::stop_source stop;
    EXPECT_CALL(*backEnd, GetOperatingSystem()).WillOnce(Return(std::make_shared<OS>()));
    EXPECT_CALL(*backEnd, GetVideoControllerList()).WillOnce([&stop] {
        stop.request_stop();
        return std::vector<VideoController>{};
    });
    EXPECT_CALL(*backEnd, CheckLaptop()).Times(0);
    EXPECT_CALL(*backEnd, GetNetworkAdapterList).Times(0);
    EXPECT_CALL(*backEnd, GetCpuList).Times(0);
    EXPECT_CALL(*backEnd, GetMemoryList()).Times(0);
    HardwareInfo reader(std::move(backEnd));
    Recorded r;
    InventoryRun::Run(reader, Record(r), stop.get_token());
    EXPECT_TRUE(r.order.empty());
}

TEST(InventoryMapping, VolumesFollowTheGivenNameOrder) {
    const std::vector<Drive> drives{DriveWith({Vol("b:"), Vol("C:")}), DriveWith({Vol("a:"), Vol("B:")})};
    const auto ordinal = MapVolumes(drives);
    std::vector<std::string> names;
    for (const auto& v : ordinal) names.push_back(v.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"B:", "C:", "a:", "b:"}));
    // Case-blind, ties in walk order: b: (first disk) before B: (second disk).
    const auto caseBlind = MapVolumes(drives, [](const std::string& x, const std::string& y) {
        return std::tolower(static_cast<unsigned char>(x[0])) < std::tolower(static_cast<unsigned char>(y[0]));
    });
    names.clear();
    for (const auto& v : caseBlind) names.push_back(v.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a:", "b:", "B:", "C:"}));
}

TEST(InventoryMapping, Windows11FromBuild22000) {
    EXPECT_FALSE(IsWin11Build(21999));
    EXPECT_TRUE(IsWin11Build(22000));
    EXPECT_TRUE(IsWin11Build(22621));
    EXPECT_FALSE(IsWin11Build(-1));
    OS os;
    EXPECT_FALSE(MapOperatingSystem(&os).IsWin11);
    EXPECT_EQ(MapOperatingSystem(&os).Name, "Unknown");
    EXPECT_EQ(MapOperatingSystem(nullptr).Version, "");
}

TEST(InventoryMapping, ShortFromWddm) {
    const std::pair<const char*, const char*> cases[] = {
        {"31.0.15.3623", "536.23"},
        {"32.0.15.6094", "560.94"},
        {"27.21.14.5671", "456.71"},
        {"1.2.3.45", "123.45"},
        {"1.2.3.4", "1.2.3.4"},
        {"31.0.15", "31.0.15"},
        {"1..2.3", "1..2.3"},
        {"", ""},
        {"   ", ""},
        {"a.b.c.defgh", "def.gh"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ShortFromWddm(in), out) << in;
}

} // namespace
