#pragma once
// The yellow-point switch's file work: the scanner clients of an install
// folder, and the pair-debug key in a client's two INI files. Paths are UTF-8.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::utils {

inline constexpr std::array<std::string_view, 2> YellowPointIniFileNames{"VAVidedi3VParticleCN.ini",
                                                                         "VAVidedi3VParticle.ini"};
inline constexpr std::string_view YellowPointDebugSection = "VAVidedi3V_DEBUG";
inline constexpr std::string_view YellowPointPairDebugKey = "enable_pair_debug";
// Written, as UTF-8 without a byte-order mark, into an INI file that is
// missing when the output is switched on.
inline constexpr std::string_view YellowPointNewIniFileText =
    "\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug = 1\r\n";
inline constexpr std::string_view ScannerExecutableName = "VIVivozud.exe";

// One installed client: its folder's name (the version) and the folder's path.
struct ScannerClientFolder {
    std::string Version;
    std::string Folder;
};

// Writes one key of a section in an INI file; false on failure.
using IniValueWriter = std::function<bool(const std::string& file, const std::string& section, const std::string& key,
                                          const std::string& value)>;

enum class YellowPointSwitchOutcome { Switched, PathNotFound };

// The design's join: no separator is added after one that is already there.
std::string JoinPath(const std::string& folder, const std::string& name);

// The direct sub-folders of installPath that hold the scanner's executable,
// newest executable first (platform::FileCreationTime). A blank path (empty
// or Unicode white space only, U+3000 too), or a folder that does not exist or
// cannot be listed, lists nothing.
std::vector<ScannerClientFolder> ReadScannerClients(const std::string& installPath);

// Sets the key in both INI files of folder to "1" (on) or "0" (off); on
// creates a missing file, off leaves it missing. Stops at the first file
// that cannot be written or created. A blank (as above) or missing folder is
// PathNotFound.
YellowPointSwitchOutcome SwitchYellowPoint(const std::string& folder, bool on, const IniValueWriter& writeIniValue);

} // namespace velquist::utils
