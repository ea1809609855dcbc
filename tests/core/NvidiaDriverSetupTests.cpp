// The graphics-driver page's rules on this PC: which adapter is NVIDIA's and
// whether the driver model is DCH, read from the registry stand-in.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/ScopedTestState.h"
#include "velquist/core/Services/NvidiaDriverSetup.h"
#include "velquist/platform/Registry.h"

namespace {

using velquist::platform::RegistryHive;
using velquist::platform::RegistryKey;
using velquist::platform::RegistryView;

class NvidiaDriverSetupTest : public ::testing::Test {
protected:
    void ClearRegistry() {
        std::error_code ignored;
        std::filesystem::remove_all(_standIn.Path() / "registry", ignored);
    }

    vqtest::StandInScope _standIn;
};

TEST_F(NvidiaDriverSetupTest, TheDchTestLooksForTheControlPanelApplication) {
    struct Case {
        std::string Name;
        std::vector<std::string> SubKeys; // empty: the key is missing
        bool Dch;
    };
    const Case cases[] = {
        {"no store applications key", {}, false},
        {"the control panel",
         {"Microsoft.WindowsCalculator_11.0_x64", "NVIDIACorp.NVIDIAControlPanel_8.1.967.0_x64"},
         true},
        {"the name in another letter case", {"nvidiacorp.nvidiacontrolpanel_8.1.967.0_x64"}, false},
        {"other applications only", {"Microsoft.WindowsCalculator_11.0_x64", "NVIDIACorp.NVIDIARTX_1.0"}, false},
    };
    const std::string key = velquist::services::AppxApplicationsKey;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearRegistry();
        for (const auto& name : c.SubKeys) {
            RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64, key + "\\" + name);
        }
        EXPECT_EQ(velquist::services::IsNvidiaDCH(), c.Dch);
    }
    // A name under the key's 32-bit twin does not count.
    ClearRegistry();
    RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry32,
                              key + "\\NVIDIACorp.NVIDIAControlPanel_8.1.967.0_x64");
    EXPECT_FALSE(velquist::services::IsNvidiaDCH());
}

TEST(NvidiaAdapterNameTest, HoldsNviInAnyLetterCase) {
    struct Case {
        std::string Name;
        bool Nvidia;
    };
    const Case cases[] = {
        {"NVIDIA GeForce RTX 3060", true},
        {"nvidia quadro", true},
        {"Some nVi adapter", true},
        {"Intel(R) UHD Graphics 770", false},
        {"AMD Radeon RX 7600", false},
        {"NV I", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(velquist::services::IsNvidiaAdapterName(c.Name), c.Nvidia) << c.Name;
    }
}

} // namespace
