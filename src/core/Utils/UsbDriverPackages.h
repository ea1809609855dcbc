#pragma once
// The driver packages of the USB network adapters in the maker's storage, and
// the blocking fetch of one: download, extraction, its setup program.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Utils/S3Presign.h"

namespace velquist::logging {
class Logger;
}

namespace velquist::utils {

// What a fetch got to; the failures are logged where they happen.
struct FetchedDriverPackage {
    bool Downloaded = false;
    bool Extracted = false;
    // The folder the package was extracted into.
    std::filesystem::path Folder;
    // Empty when no setup program lies at the package's top level.
    std::filesystem::path SetupProgram;
};

class UsbDriverPackages {
public:
    // Package key ("win11-asix") to the package's file name in the storage's "Driver/" folder.
    static const std::map<std::string, std::string>& FileNameMap();
    // "win11" or "win10", "-", and the vendor word.
    static std::string PackageKey(bool isWin11, const std::string& vendor);
    // The bucket the packages of a region come from.
    static std::string_view BucketFor(models::NetworkEnum region);
    // The download URL of a package in a region ("" when the region has none).
    static std::string PackageUrl(const StorageSettings& storage, models::NetworkEnum region,
                                  const std::string& packageFileName);
    // The setup program of an extracted package: the first ".exe" file (any
    // case) lying directly in folder, by name; empty when there is none.
    static std::filesystem::path FindSetupProgram(const std::filesystem::path& folder);

    // Creates saveFolder, runs download (true when saveFolder / packageFileName
    // is complete), extracts the archive into saveFolder / its name without
    // the extension (over an earlier extraction) and finds its setup program.
    // Blocks; what download throws goes to the caller.
    static FetchedDriverPackage Fetch(const std::filesystem::path& saveFolder, const std::string& packageFileName,
                                      const std::function<bool()>& download, const logging::Logger& logger);
};

} // namespace velquist::utils
