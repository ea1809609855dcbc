// The string tables compiled into the program: every culture has a table with
// the neutral table's keys, and every translation keeps the placeholders and
// line breaks that the formatter and the views rely on.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "i18n/Localizer.h"
#include "velquist/core/i18n/TextLookup.h"

using velquist::i18n::ParseStringTable;
using velquist::i18n::StringTable;
using velquist::i18n::TextLookup;

namespace {

// Every table the program carries, by culture name ("en-US" is the neutral one).
const std::vector<std::string> ExpectedCultures{"da-DK", "de-DE", "el", "en-US", "es-ES", "fi-FI", "fr-FR", "it-IT",
                                                "pl",    "pt",    "ro", "ru-RS", "tu",    "uk",    "zh-CN", "zh-TW"};

// The neutral table, text for text.
const std::map<std::string, std::string> EnglishTexts{
    {"About.CheckUpdate", "Check for update"},
    {"About.CurrentVersion", "Current version"},
    {"About.DownloadError", "Download file failed."},
    {"About.Title", "About"},
    {"About.Update", "Update"},
    {"About.UpdateError", "Update file failed."},
    {"About.Updating", "Updating..."},
    {"ColorMenuRestore.Browse", "Browse"},
    {"ColorMenuRestore.Completed",
     "Restore completed. Restored {0} menu items and removed {1} intermediate nodes.\nBackup file:\n{2}"},
    {"ColorMenuRestore.Confirm", "The database will be backed up before restoration. Continue?"},
    {"ColorMenuRestore.DatabaseFile", "SQLite database"},
    {"ColorMenuRestore.Failed", "Restore failed. The database was not changed.\n{0}"},
    {"ColorMenuRestore.InvalidDatabase", "The selected database cannot be processed.\n{0}"},
    {"ColorMenuRestore.NoFileSelected", "No database selected."},
    {"ColorMenuRestore.NoRestoreNeeded", "This database does not need to be restored."},
    {"ColorMenuRestore.Ready", "Ready to restore {0} intermediate nodes and {1} menu items."},
    {"ColorMenuRestore.Restore", "Restore"},
    {"ColorMenuRestore.SelectDatabase", "Select database"},
    {"ColorMenuRestore.Title", "Color menu restore"},
    {"Dashboard.AttentionAntiVirus", "A third-party antivirus software has been detected.It may affect the normal use "
                                     "of the software.It is recommended to uninstall it."},
    {"Dashboard.Category.AntivirusProduct", "Antivirus Product"},
    {"Dashboard.Category.Batteries", "Battery"},
    {"Dashboard.Category.CPU", "CPU"},
    {"Dashboard.Category.ComputerSystem", "Computer System"},
    {"Dashboard.Category.Disks", "Disks"},
    {"Dashboard.Category.MemoryStatus", "Memory"},
    {"Dashboard.Category.NetworkAdapter", "NetworkAdapter"},
    {"Dashboard.Category.OperatingSystem", "Operating System"},
    {"Dashboard.Category.OperatingSystemName", "OS Name"},
    {"Dashboard.Category.OperatingSystemVersion", "OS Version"},
    {"Dashboard.Category.VideoControllers", "GPU"},
    {"Dashboard.Common.Select", "Select"},
    {"Dashboard.Common.Unknown", "-"},
    {"Dashboard.DoesNotMeetRequirements", "Does Not Meet Requirements"},
    {"Dashboard.Empty", "No data"},
    {"Dashboard.Field.Battery.ChargeRemaining", "Charge remaining (%)"},
    {"Dashboard.Field.Battery.DesignCapacity", "Design capacity (mWh)"},
    {"Dashboard.Field.Battery.FullChargeCapacity", "Full charge capacity (mWh)"},
    {"Dashboard.Field.Battery.Status", "Status"},
    {"Dashboard.Field.Battery.Status1", "The battery is discharging"},
    {"Dashboard.Field.Battery.Status10", "No battery is installed"},
    {"Dashboard.Field.Battery.Status11", "Partially Charged"},
    {"Dashboard.Field.Battery.Status2", "The system has access to AC so no battery is being discharged. However, the "
                                        "battery is not necessarily charging."},
    {"Dashboard.Field.Battery.Status3", "Fully Charged"},
    {"Dashboard.Field.Battery.Status4", "Low"},
    {"Dashboard.Field.Battery.Status5", "Critical"},
    {"Dashboard.Field.Battery.Status6", "Charging"},
    {"Dashboard.Field.Battery.Status7", "Charging and High"},
    {"Dashboard.Field.Battery.Status8", "Charging and Low"},
    {"Dashboard.Field.Battery.Status9", "Charging and Critical"},
    {"Dashboard.Field.ComputerSystem.SKU", "SKU"},
    {"Dashboard.Field.ComputerSystem.UUID", "UUID"},
    {"Dashboard.Field.ComputerSystem.Vendor", "Vendor"},
    {"Dashboard.Field.Cpu.ClockMHz", "Clock (MHz)"},
    {"Dashboard.Field.Cpu.Cores", "Cores"},
    {"Dashboard.Field.Cpu.LogicalProcessors", "Logical processors"},
    {"Dashboard.Field.Cpu.MaxClockMHz", "Max clock (MHz)"},
    {"Dashboard.Field.Cpu.ProcessorTime", "Processor time (%)"},
    {"Dashboard.Field.Drive.DriveLetter", "Drive"},
    {"Dashboard.Field.Drive.FileSystem", "File system"},
    {"Dashboard.Field.Drive.FreeBytes", "Free (bytes)"},
    {"Dashboard.Field.Drive.Label", "Label"},
    {"Dashboard.Field.Drive.TotalBytes", "Total (bytes)"},
    {"Dashboard.Field.Drive.UsedPercent", "Used (%)"},
    {"Dashboard.Field.Gpu.AdapterRAM", "Adapter RAM"},
    {"Dashboard.Field.Gpu.DriverDate", "Driver Date"},
    {"Dashboard.Field.Gpu.DriverVersion", "Driver version"},
    {"Dashboard.Field.Gpu.RefreshRate", "Refresh rate (Hz)"},
    {"Dashboard.Field.Gpu.Resolution", "Resolution"},
    {"Dashboard.Field.Memory.AvailablePhysical", "Available Physical"},
    {"Dashboard.Field.Memory.AvailableVirtual", "Available Virtual"},
    {"Dashboard.Field.Memory.TotalPhysical", "Total Physical"},
    {"Dashboard.Field.Memory.TotalVirtual", "Total Virtual"},
    {"Dashboard.Footer.LastRefresh", "Last refresh: {0:yyyy-MM-dd HH:mm:ss}"},
    {"Dashboard.Loading", "Loading..."},
    {"Dashboard.Manufacturer", "Manufacturer"},
    {"Dashboard.MeetsMinimumRequirements", "Meets Mininum Requirements"},
    {"Dashboard.MeetsRequirements", "Meet Requirements"},
    {"Dashboard.Name", "Name"},
    {"Dashboard.Title", "Dashboard"},
    {"FireWall.Title", "FireWall"},
    {"InnerLogin.CodeSendFailed", "Failed to request the verification code."},
    {"InnerLogin.CodeSent", "The verification code has been sent. Please check your email."},
    {"InnerLogin.Email", "Account"},
    {"InnerLogin.EmailRequired", "Enter your internal account to get a verification code."},
    {"InnerLogin.RequestCode", "Get code"},
    {"InnerLogin.RequestingCode", "Requesting verification code..."},
    {"InnerLogin.SignIn", "Sign in"},
    {"InnerLogin.SignInFailed", "Internal login failed."},
    {"InnerLogin.SignOut", "Sign out"},
    {"InnerLogin.SignedInFormat", "Signed in: {0}"},
    {"InnerLogin.SignedOut", "Signed out of internal login."},
    {"InnerLogin.SigningIn", "Signing in..."},
    {"InnerLogin.Title", "Internal Login"},
    {"InnerLogin.ToolsUnlocked", "Internal tools have been unlocked."},
    {"InnerLogin.VerificationCode", "Verification code"},
    {"MainView.About", "About"},
    {"MainView.AppName", "RU Virazozivuv Ivurevo"},
    {"MainView.ClientFileValidation", "Client-side File Validation"},
    {"MainView.ComputerPerformanceEvaluation", "Computer Performance Evaluation"},
    {"MainView.Dashboard", "Dashboard"},
    {"MainView.InnerTools", "Inner Tools"},
    {"MainView.Locale", "Language"},
    {"MainView.NetworkServer", "Network server"},
    {"MainView.NetworkServerTips", "Network server:\r\nThe selected server can affect the file download speed. Please "
                                   "choose a server based on your region."},
    {"MainView.NetworkServer_China", "China"},
    {"MainView.NetworkServer_SouthEast", "Southeast Asia"},
    {"MainView.NetworkServer_USEast", "US East"},
    {"MainView.OnDemandFeedback", "On-demand Feedback"},
    {"MainView.RuntimeEnvironmentAssistant", "Runtime Environment Assistant"},
    {"MainView.Settings", "Settings"},
    {"MainView.SignInOut", "Sign In/Sign Out"},
    {"MainView.SmartAppControl", "Smart App Control"},
    {"MainView.Theme", "Theme"},
    {"MainView.Title", "Toolbox"},
    {"MainView.WindowsSettings", "Windows Settings"},
    {"MessageBox.Cancel", "Cancel"},
    {"MessageBox.No", "No"},
    {"MessageBox.OK", "OK"},
    {"MessageBox.Yes", "Yes"},
    {"NetworkAdapter.Connected", "The currently connected network driver"},
    {"NetworkAdapter.NotFoundToSetup", "No corresponding driver could be found for download."},
    {"NetworkAdapter.SelectedToDownload", "Select the appropriate download."},
    {"PowerPlan.DisableFastStartup.Desc",
     "Controls whether shutdown uses Fast Startup (boots faster, but it’s not a full cold boot)."},
    {"PowerPlan.DisableFastStartup.Name", "Disable Fast startup"},
    {"PowerPlan.DisableGPUScheduling.Desc",
     "Controls whether HAGS is enabled (may improve performance/latency, but can affect compatibility/stability)."},
    {"PowerPlan.DisableGPUScheduling.Name", "Disable Hardware-accelerated GPU scheduling"},
    {"PowerPlan.DisableSleep.Desc",
     "Controls whether the system can automatically enter sleep (low power, quick wake)."},
    {"PowerPlan.DisableSleep.Name", "Disable sleep"},
    {"PowerPlan.HighPerformance.Desc", "Switch active plan between High performance and Balanced."},
    {"PowerPlan.HighPerformance.Name", "High performance power plan"},
    {"PowerPlan.Off", "Disabled"},
    {"PowerPlan.On", "Enabled"},
    {"PowerPlan.OneClickOptimizationButton",
     "One-click optimization(This will take effect after restarting your computer)"},
    {"PowerPlan.Power", "Power"},
    {"PowerPlan.RecommendedInitialSize", "Recommended Initial size (MB)"},
    {"PowerPlan.RecommendedMaximumSize", "Recommended Maximum size (MB)"},
    {"PowerPlan.RecommendedVirtualMemoryEnabled", "Recommended virtual memory enabled: {0}"},
    {"PowerPlan.Title", "Power Plan & Virtual Memory"},
    {"PowerPlan.VirtualMemory", "Virtual Memory"},
    {"PowerPlan.VirtualMemoryDesc",
     "When enabled, it applies the initial/max size. When disabled, it uses system default."},
    {"RuntimeEnvironmentAssistant.ComputerPerformanceEvaluation",
     "Computer Performance Evaluation (For Reference Only)"},
    {"RuntimeEnvironmentAssistant.GraphicsDriver", "Video Driver"},
    {"RuntimeEnvironmentAssistant.PowerPlan", "Power Plan"},
    {"RuntimeEnvironmentAssistant.RuntimeLibrary", "Runtime Library"},
    {"RuntimeLibrary.Cancel", "Cancel"},
    {"RuntimeLibrary.Download", "Download"},
    {"RuntimeLibrary.DownloadFaild", "Download faild"},
    {"RuntimeLibrary.DownloadFormat", "Downloading {{1:F2}}%"},
    {"RuntimeLibrary.ExtractFaild", "Extract faild"},
    {"RuntimeLibrary.ForcedFix", "Force reinstallation"},
    {"RuntimeLibrary.Install", "Install"},
    {"RuntimeLibrary.Installed", "Installed"},
    {"RuntimeLibrary.Installing", "Installing..."},
    {"RuntimeLibrary.Name", "Name"},
    {"RuntimeLibrary.NetworkChangedContent", "Network changes detected. Would you like to re-download?"},
    {"RuntimeLibrary.NetworkChangedTitle", "Network"},
    {"RuntimeLibrary.NotInstalled", "Not installed"},
    {"RuntimeLibrary.OneClickFix", "One-click Fix"},
    {"RuntimeLibrary.Options", "Options"},
    {"RuntimeLibrary.Status", "Status"},
    {"Settings.Language", "Language"},
    {"Settings.Theme", "Theme"},
    {"SmartAppControl.ConfigUpdateSuccess",
     "Configuration updated successfully. Restart your PC for the changes to take effect."},
    {"SmartAppControl.Evaluation", "Evaluation"},
    {"SmartAppControl.EvaluationDesc",
     "Although Smart App Control is in evaluation mode, it will learn whether it can help protect you without causing "
     "too much disruption. If so, it will be enabled automatically. Otherwise, it will be disabled automatically."},
    {"SmartAppControl.Off", "Off"},
    {"SmartAppControl.On", "On"},
    {"SmartAppControl.OnDesc",
     "If Smart App Control detects a malicious or untrusted app, it will block the app to help protect your device."},
    {"Update.AlreadyLatestVersion", "This is already the latest version."},
    {"Update.CheckFailed", "Update check failed."},
    {"Update.CheckUpdate", "Check for updates"},
    {"VideoDriver.DownloadCompleted", "The driver has been downloaded.\nSaved to:\n{0}"},
    {"VideoDriver.DownloadFailed", "Download Failed."},
    {"VideoDriver.DownloadFormat", "Downloading {{1:F2}}%"},
    {"VideoDriver.DownloadUrlChanged", "Download failed. Switched automatically to a backup download URL."},
    {"VideoDriver.DriverVersion", "Recommended driver version"},
    {"VideoDriver.DriverVersionOk",
     "The current graphics driver version complies with the required standards; no update is necessary."},
    {"VideoDriver.DriverWarning", "NVIDIA driver version {0} was detected. It is strongly recommended to "
                                  "update/replace to the latest stable version immediately."},
    {"VideoDriver.Install", "Installing..."},
    {"VideoDriver.InstallFailed", "Installation failed. Please uninstall the driver first and then reinstall it."},
    {"VideoDriver.InstallSuccess", "Installation successful, but a restart is required."},
    {"VideoDriver.NotDCH",
     "The graphics driver on the current computer is the standard version. Installing the DCH version may cause "
     "issues. Please completely uninstall the old driver before downloading and installing the new one."},
    {"VideoDriver.OneClickFix", "Download and install the recommended NVIDIA driver."},
    {"VideoDriver.OneClickFixFailed", "One-click repair didn’t complete successfully."},
};

std::map<std::string, StringTable> LoadCompiledTables() {
    std::map<std::string, StringTable> tables;
    const QDir folder(QStringLiteral(":/i18n"));
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
        const QByteArray json = file.readAll();
        tables[info.completeBaseName().toStdString()] =
            ParseStringTable(std::string_view(json.constData(), json.size()));
    }
    return tables;
}

const std::map<std::string, StringTable>& CompiledTables() {
    static const auto tables = LoadCompiledTables();
    return tables;
}

// What a translation must keep of its English text, in order of appearance:
// the placeholders ("{0}", "{1:F2}", "{0:yyyy-MM-dd HH:mm:ss}"), the doubled
// braces, any lone brace, and the line breaks ("\r\n" and "\n" told apart).
std::vector<std::string> Skeleton(const std::string& text) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            parts.emplace_back(2, c);
            ++i;
        } else if (c == '{') {
            const std::size_t close = text.find('}', i);
            const bool numbered = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
            if (numbered && close != std::string::npos) {
                parts.push_back(text.substr(i, close - i + 1));
                i = close;
            } else {
                parts.emplace_back("{");
            }
        } else if (c == '}') {
            parts.emplace_back("}");
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            parts.emplace_back("\\r\\n");
            ++i;
        } else if (c == '\n' || c == '\r') {
            parts.emplace_back(c == '\n' ? "\\n" : "\\r");
        }
    }
    return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += "[" + part + "]";
    }
    return text;
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

TEST(StringTableTest, SkeletonKeepsPlaceholdersBracesAndLineBreaks) {
    EXPECT_EQ(Joined(Skeleton("Downloading {{1:F2}}%")), "[{{][}}]");
    EXPECT_EQ(Joined(Skeleton("a {0} b\r\nc {1:F2}\n{0:yyyy-MM-dd HH:mm:ss}")),
              "[{0}][\\r\\n][{1:F2}][\\n][{0:yyyy-MM-dd HH:mm:ss}]");
    EXPECT_EQ(Joined(Skeleton("lone { and }")), "[{][}]");
    EXPECT_EQ(Joined(Skeleton("plain")), "");
    // A translator who drops or renumbers a placeholder is caught.
    EXPECT_NE(Skeleton("Signed in: {0}"), Skeleton("Signed in: {1}"));
    EXPECT_NE(Skeleton("Saved to:\n{0}"), Skeleton("Saved to: {0}"));
}

TEST(StringTableTest, EverySixteenCulturesHasATable) {
    std::vector<std::string> present;
    for (const auto& [culture, table] : CompiledTables()) {
        present.push_back(culture);
    }
    EXPECT_EQ(present, ExpectedCultures);
}

TEST(StringTableTest, NeutralTableHoldsExactlyTheEnglishTexts) {
    ASSERT_EQ(CompiledTables().count("en-US"), 1u);
    const StringTable& english = CompiledTables().at("en-US");
    EXPECT_EQ(english.size(), 185u);
    EXPECT_EQ(EnglishTexts.size(), 185u);
    for (const auto& [key, text] : EnglishTexts) {
        const auto found = english.find(key);
        ASSERT_NE(found, english.end()) << key;
        EXPECT_EQ(found->second, text) << key;
    }
    for (const auto& [key, text] : english) {
        EXPECT_EQ(EnglishTexts.count(key), 1u) << "unexpected key " << key;
    }

    // 185 keys in 15 areas.
    std::map<std::string, int> areas;
    for (const auto& [key, text] : english) {
        ++areas[key.substr(0, key.find('.'))];
    }
    const std::map<std::string, int> expectedAreas{{"About", 7},           {"ColorMenuRestore", 12},
                                                   {"Dashboard", 61},      {"FireWall", 1},
                                                   {"InnerLogin", 15},     {"MainView", 20},
                                                   {"MessageBox", 4},      {"NetworkAdapter", 3},
                                                   {"PowerPlan", 18},      {"RuntimeEnvironmentAssistant", 4},
                                                   {"RuntimeLibrary", 16}, {"Settings", 2},
                                                   {"SmartAppControl", 6}, {"Update", 3},
                                                   {"VideoDriver", 13}};
    EXPECT_EQ(areas, expectedAreas);
}

TEST(StringTableTest, EveryTableHasTheEnglishKeysWithTheSamePlaceholdersAndLineBreaks) {
    const auto& tables = CompiledTables();
    ASSERT_EQ(tables.count("en-US"), 1u);
    const StringTable& english = tables.at("en-US");
    ASSERT_GE(tables.size(), 2u);
    for (const auto& [culture, table] : tables) {
        if (culture == "en-US") {
            continue;
        }
        std::vector<std::string> missing;
        std::vector<std::string> extra;
        for (const auto& [key, text] : english) {
            if (table.count(key) == 0) {
                missing.push_back(key);
            }
        }
        for (const auto& [key, text] : table) {
            if (english.count(key) == 0) {
                extra.push_back(key);
            }
        }
        EXPECT_TRUE(missing.empty()) << culture << " lacks " << missing.size() << " keys, first " << missing.front();
        EXPECT_TRUE(extra.empty()) << culture << " has " << extra.size() << " unknown keys, first " << extra.front();
        EXPECT_EQ(table.size(), 185u) << culture;

        for (const auto& [key, text] : table) {
            const auto englishText = english.find(key);
            if (englishText == english.end()) {
                continue;
            }
            // A blank text would silently fall back to another language.
            EXPECT_FALSE(IsBlank(text)) << culture << " " << key;
            EXPECT_EQ(Joined(Skeleton(text)), Joined(Skeleton(englishText->second))) << culture << " " << key;
        }
    }
}

TEST(StringTableTest, QuotedTextsOfTheOtherCulturesStandAsQuoted) {
    struct Row {
        const char* Culture;
        const char* Key;
        const char* Text;
    };
    const Row rows[] = {
        {"zh-CN", "MainView.AppName", "QV诊断工具集"},
        {"zh-CN", "MainView.Title", "工具箱"},
        {"zh-CN", "MainView.WindowsSettings", "Windows 设置"},
        {"zh-CN", "MessageBox.OK", "确认"},
        {"zh-CN", "MessageBox.Cancel", "取消"},
        {"zh-CN", "MessageBox.Yes", "是"},
        {"zh-CN", "MessageBox.No", "否"},
        {"zh-CN", "InnerLogin.SignedInFormat", "已登录：{0}"},
        {"zh-CN", "RuntimeLibrary.DownloadFormat", "下载中 {{1:F2}}%"},
        {"zh-CN", "VideoDriver.DownloadCompleted", "驱动已下载完成。\n文件保存位置：\n{0}"},
        {"zh-CN", "ColorMenuRestore.Completed",
         "还原完成。已恢复 {0} 个菜单项，删除 {1} 个中间节点。\n备份文件：\n{2}"},
        {"zh-CN", "MainView.NetworkServer_USEast", "美国东部"},
        {"zh-TW", "MainView.AppName", "QV 診斷工具集"},
        {"zh-TW", "MessageBox.OK", "確定"},
    };
    const auto& tables = CompiledTables();
    for (const Row& row : rows) {
        ASSERT_EQ(tables.count(row.Culture), 1u) << row.Culture;
        const StringTable& table = tables.at(row.Culture);
        ASSERT_EQ(table.count(row.Key), 1u) << row.Culture << " " << row.Key;
        EXPECT_EQ(table.at(row.Key), row.Text) << row.Culture << " " << row.Key;
    }

    for (const auto& [culture, table] : tables) {
        ASSERT_EQ(table.count("Dashboard.Common.Unknown"), 1u) << culture;
        EXPECT_EQ(table.at("Dashboard.Common.Unknown"), "-") << culture;
        if (culture != "zh-CN" && culture != "zh-TW") {
            ASSERT_EQ(table.count("MainView.AppName"), 1u) << culture;
            EXPECT_EQ(table.at("MainView.AppName"), "RU Virazozivuv Ivurevo") << culture;
        }
    }
}

// The look-up over the tables as the program registers them.
class CompiledLookupTest : public testing::Test {
protected:
    void SetUp() override {
        velquist::i18n::Localizer localizer(lookup);
        localizer.RegisterBuiltInTables();
        lookup.Register("en-US");
    }
    std::string TextIn(const std::string& culture, const std::string& key) {
        lookup.SetCurrentCulture(culture);
        return lookup.Get(key, "<fallback>");
    }
    TextLookup lookup;
};

TEST_F(CompiledLookupTest, FallbackChainOverTheRealTables) {
    const auto& tables = CompiledTables();
    ASSERT_EQ(tables.count("ru-RS"), 1u);
    ASSERT_EQ(tables.count("zh-CN"), 1u);
    struct Case {
        const char* Culture;
        const char* Key;
        std::string Expected;
    };
    const Case cases[] = {
        {"en-US", "MessageBox.OK", "OK"},
        {"zh-CN", "MessageBox.OK", "确认"},
        {"zh-TW", "MessageBox.OK", "確定"},
        {"zh-CN", "MainView.NetworkServer_USEast", "美国东部"},
        {"en-US", "MainView.NetworkServer_USEast", "US East"},
        // The Russian and Turkish tables are carried, never consulted.
        {"ru-RS", "About.Title", "About"},
        {"tr", "About.Title", "About"},
        {"tr", "MainView.Title", "Toolbox"},
        // A culture without a table and without a parent table: English.
        {"sv-SE", "MainView.Dashboard", "Dashboard"},
        // A key that no table holds: the key itself.
        {"zh-CN", "No.Such.Key", "No.Such.Key"},
        {"en-US", "MainView.NetworkServer_Nowhere", "MainView.NetworkServer_Nowhere"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextIn(c.Culture, c.Key), c.Expected) << c.Culture << " " << c.Key;
    }
    // The carried Russian table really differs, so the English answer above
    // proves it was passed over.
    EXPECT_NE(tables.at("ru-RS").at("About.Title"), "About");
    ASSERT_NE(lookup.CarriedTable("ru-RS"), nullptr);
    ASSERT_NE(lookup.CarriedTable("tu"), nullptr);
}

TEST_F(CompiledLookupTest, RegionalCulturesFallBackToTheirLanguagesTable) {
    const auto& tables = CompiledTables();
    // "pt-BR" -> "pt", "pl-PL" -> "pl", "el-GR" -> "el", "uk-UA" -> "uk", "ro-RO" -> "ro".
    const std::pair<const char*, const char*> cases[] = {
        {"pt-BR", "pt"}, {"pl-PL", "pl"}, {"el-GR", "el"}, {"uk-UA", "uk"}, {"ro-RO", "ro"}};
    int checked = 0;
    for (const auto& [regional, language] : cases) {
        if (tables.count(language) == 0) {
            continue; // covered by EverySixteenCulturesHasATable
        }
        ++checked;
        EXPECT_EQ(lookup.TableCultureFor(regional), language) << regional;
        EXPECT_EQ(TextIn(regional, "MainView.Title"), tables.at(language).at("MainView.Title")) << regional;
    }
    EXPECT_GT(checked, 0);
    // A culture whose table name has a region is not reached from a sibling
    // region: "de-AT" has no "de" table, so it gets English.
    EXPECT_EQ(lookup.TableCultureFor("de-AT"), "");
}

TEST_F(CompiledLookupTest, BlankTextCountsAsMissing) {
    // A table with a white-space text for a key the neutral table holds.
    lookup.RegisterTable("xx-XX", {{"MainView.Title", " \r\n\t"}, {"About.Title", ""}});
    EXPECT_EQ(TextIn("xx-XX", "MainView.Title"), "Toolbox");
    EXPECT_EQ(TextIn("xx-XX", "About.Title"), "About");
}

TEST(StringTableLookupTest, BeforeRegistrationTheCallersFallbackIsUsed) {
    TextLookup lookup;
    EXPECT_EQ(lookup.Get("MessageBox.OK", "OK"), "OK");
    EXPECT_EQ(lookup.Get("MessageBox.OK", ""), "");
}

} // namespace
