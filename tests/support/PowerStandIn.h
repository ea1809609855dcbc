#pragma once
// Seeds and reads the Linux power stand-in (<state>/power.json) for the tests
// of the power services and page.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace velquist::testsupport {

inline constexpr const char* BalancedScheme = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr const char* HighPerformanceScheme = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr const char* PowerSaverScheme = "a1841308-3541-4fab-bc81-f71556f20b4a";
inline constexpr const char* SleepSubGroup = "238c9fa8-0aad-41ed-83f4-97be242c8f20";
inline constexpr const char* StandbyIdle = "29f6c1db-86da-48c5-9fdb-f2b67b1f44da";

// The schemes of a stand-in, each with its AC sleep timeout.
struct PowerStandIn {
    std::string ActiveScheme = BalancedScheme;
    std::map<std::string, std::uint32_t> SleepTimeouts = {
        {BalancedScheme, 900}, {HighPerformanceScheme, 900}, {PowerSaverScheme, 300}};
    // Function name to the code it fails with.
    std::map<std::string, std::uint32_t> Failures;

    static std::filesystem::path File(const std::filesystem::path& stateFolder) { return stateFolder / "power.json"; }

    void Write(const std::filesystem::path& stateFolder) const {
        nlohmann::json root;
        if (!ActiveScheme.empty()) root["ActiveScheme"] = ActiveScheme;
        root["Schemes"] = nlohmann::json::object();
        for (const auto& [scheme, timeout] : SleepTimeouts)
            root["Schemes"][scheme][SleepSubGroup][StandbyIdle] = timeout;
        root["Failures"] = nlohmann::json::object();
        for (const auto& [function, code] : Failures) root["Failures"][function] = code;
        std::filesystem::create_directories(stateFolder);
        std::ofstream(File(stateFolder), std::ios::binary | std::ios::trunc) << root.dump(2);
    }

    // The stored state; a missing file gives an empty one.
    static PowerStandIn Read(const std::filesystem::path& stateFolder) {
        PowerStandIn state;
        state.ActiveScheme.clear();
        state.SleepTimeouts.clear();
        std::ifstream in(File(stateFolder), std::ios::binary);
        if (!in) return state;
        std::stringstream text;
        text << in.rdbuf();
        const auto root = nlohmann::json::parse(text.str());
        if (root.contains("ActiveScheme")) state.ActiveScheme = root["ActiveScheme"].get<std::string>();
        for (const auto& [scheme, groups] : root["Schemes"].items())
            if (groups.contains(SleepSubGroup) && groups[SleepSubGroup].contains(StandbyIdle))
                state.SleepTimeouts[scheme] = groups[SleepSubGroup][StandbyIdle].get<std::uint32_t>();
        if (root.contains("Failures"))
            for (const auto& [function, code] : root["Failures"].items())
                state.Failures[function] = code.get<std::uint32_t>();
        return state;
    }
};

} // namespace velquist::testsupport
