#include "velquist/core/Utils/UsbDriverPackages.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "velquist/core/Utils/NetworkUtils.h"
#include "velquist/core/Utils/ZipExtractor.h"

namespace velquist::utils {

namespace {

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

const std::map<std::string, std::string>& UsbDriverPackages::FileNameMap() {
    static const std::map<std::string, std::string> map = {
        {"win11-asix", "ASIX_USB_Ethernet_Win11_x64_v4.22.1.0_Drivers_Setup_v2.1.0.0.zip"},
        {"win11-realtek", "Install_USB_Win11_11022_20_02062026.zip"},
        {"win10-asix", "ASIX_USB_Ethernet_Win10_x64_v4.20.1.0_Drivers_Setup_v2.1.0.0.zip"},
        {"win10-realtek", "Install_USB_Win10_10067_20_01302026.zip"},
    };
    return map;
}

std::string UsbDriverPackages::PackageKey(bool isWin11, const std::string& vendor) {
    return std::string(isWin11 ? "win11" : "win10") + "-" + vendor;
}

std::string_view UsbDriverPackages::BucketFor(models::NetworkEnum region) {
    return region == models::NetworkEnum::SouthEast ? NetworkUtils::SouthEastBucket : NetworkUtils::MainBucket;
}

std::string UsbDriverPackages::PackageUrl(const StorageSettings& storage, models::NetworkEnum region,
                                          const std::string& packageFileName) {
    return NetworkUtils::GetDownloadUrl(storage, region, BucketFor(region), "Driver/" + packageFileName);
}

std::filesystem::path UsbDriverPackages::FindSetupProgram(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> programs;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (LowerAscii(it->path().extension().string()) == ".exe") programs.push_back(it->path());
    }
    // By name, letter case ignored as Windows lists them, so every file system
    // gives the same first program.
    std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) {
        const std::string left = a.filename().string();
        const std::string right = b.filename().string();
        const std::string lowerLeft = LowerAscii(left);
        const std::string lowerRight = LowerAscii(right);
        return lowerLeft != lowerRight ? lowerLeft < lowerRight : left < right;
    });
    return programs.empty() ? std::filesystem::path() : programs.front();
}

FetchedDriverPackage UsbDriverPackages::Fetch(const std::filesystem::path& saveFolder,
                                              const std::string& packageFileName, const std::function<bool()>& download,
                                              const logging::Logger& logger) {
    FetchedDriverPackage fetched;
    fetched.Folder = saveFolder / std::filesystem::path(packageFileName).stem();
    std::filesystem::create_directories(saveFolder);
    fetched.Downloaded = download();
    if (!fetched.Downloaded) return fetched;
    fetched.Extracted = TryExtractZipArchive(saveFolder / packageFileName, fetched.Folder, logger);
    if (!fetched.Extracted) return fetched;
    fetched.SetupProgram = FindSetupProgram(fetched.Folder);
    return fetched;
}

} // namespace velquist::utils
