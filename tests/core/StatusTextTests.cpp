#include <string>

#include <gtest/gtest.h>

#include "velquist/core/Utils/StatusText.h"

using velquist::i18n::TextLookup;
using namespace velquist::utils;

namespace {

void FillEnglish(TextLookup& lookup) {
    lookup.RegisterTable(std::string(TextLookup::NeutralCulture),
                         {{"Dashboard.MeetsRequirements", "Meet Requirements"},
                          {"Dashboard.MeetsMinimumRequirements", "Meets Mininum Requirements"},
                          {"Dashboard.DoesNotMeetRequirements", "Does Not Meet Requirements"},
                          {"Dashboard.AttentionAntiVirus", "Third-party antivirus."},
                          {"Dashboard.Field.Battery.Status2", "On AC"},
                          {"Dashboard.Field.Battery.Status11", "Partially Charged"}});
    lookup.Register("en-US");
}

TEST(StatusColor, ThreeColoursElseTransparent) {
    EXPECT_EQ(RequirementsStatusColor(0), "#FFE3F6C5");
    EXPECT_EQ(RequirementsStatusColor(1), "#FFFEEECC");
    EXPECT_EQ(RequirementsStatusColor(2), "#FFFEDDD2");
    EXPECT_EQ(RequirementsStatusColor(3), std::nullopt);
    EXPECT_EQ(RequirementsStatusColor(-1), std::nullopt);
}

TEST(StatusTip, WithStringTables) {
    TextLookup lookup;
    FillEnglish(lookup);
    EXPECT_EQ(RequirementsStatusTip(0, "", lookup), "Meet Requirements");
    EXPECT_EQ(RequirementsStatusTip(0, "AntiVirus", lookup), "Meet Requirements");
    EXPECT_EQ(RequirementsStatusTip(1, "antivirus", lookup), "Meets Mininum Requirements\nThird-party antivirus.");
    EXPECT_EQ(RequirementsStatusTip(2, "ANTIVIRUS", lookup), "Does Not Meet Requirements\nThird-party antivirus.");
    EXPECT_EQ(RequirementsStatusTip(7, "", lookup), "Does Not Meet Requirements");
    EXPECT_EQ(RequirementsStatusTip(1, "Other", lookup), "Meets Mininum Requirements");
}

TEST(StatusTip, WithoutStringTablesFallsBackToTheKeyTail) {
    TextLookup lookup;
    EXPECT_EQ(RequirementsStatusTip(1, "", lookup), "MeetsMinimumRequirements");
    EXPECT_EQ(RequirementsStatusTip(2, "AntiVirus", lookup), "DoesNotMeetRequirements\n");
    EXPECT_EQ(RequirementsStatusTip(0, "AntiVirus", lookup), "MeetsRequirements");
}

TEST(BatteryStatus, TextOrKeyOrDash) {
    TextLookup lookup;
    EXPECT_EQ(BatteryStatusText(2, lookup), "-");
    FillEnglish(lookup);
    EXPECT_EQ(BatteryStatusText(2, lookup), "On AC");
    EXPECT_EQ(BatteryStatusText(11, lookup), "Partially Charged");
    // With tables in, a missing key gives the key itself.
    EXPECT_EQ(BatteryStatusText(12, lookup), "Dashboard.Field.Battery.Status12");
    EXPECT_EQ(BatteryStatusText(0, lookup), "Dashboard.Field.Battery.Status0");
}

} // namespace
