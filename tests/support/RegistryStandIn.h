#pragma once
// Marks a key of the Linux registry stand-in's HKLM hive as refusing writes,
// as a key whose security refuses them does on Windows.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace velquist::testsupport {

inline void DenyRegistryWriting(const std::filesystem::path& stateFolder, const std::string& keyPath) {
    const auto hive = stateFolder / "registry" / "HKLM.json";
    std::stringstream text;
    text << std::ifstream(hive, std::ios::binary).rdbuf();
    auto root = nlohmann::json::parse(text.str());
    auto* node = &root;
    std::string rest = keyPath;
    for (std::size_t at; !rest.empty(); rest = at == std::string::npos ? "" : rest.substr(at + 1)) {
        at = rest.find('\\');
        node = &(*node)["Keys"][rest.substr(0, at)];
    }
    (*node)["AccessDenied"] = true;
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << root.dump(2);
}

} // namespace velquist::testsupport
