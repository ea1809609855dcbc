#pragma once
// Stages, in the Linux stand-in, what the runtime detection looks at: keys of
// HKEY_LOCAL_MACHINE in the 64-bit view, files at Windows paths, their version
// texts, and the Windows form of the system directory. Point
// VELQUIST_STANDIN_DIR at a temporary folder first (vqtest::StandInScope).
#include "velquist/platform/Registry.h"
#include "velquist/platform/WindowsPath.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquist::testsupport {

class RuntimeStandIn {
public:
    // Where each component is looked for.
    static constexpr const char* VC10KeyA =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{DA5E371C-6333-3D8A-93A4-6FD5B20BCC6E}";
    static constexpr const char* VC10KeyB =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1D8E6291-B0D5-35EC-8441-6616F567A0F7}";
    static constexpr const char* VC14Key = "SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\X64";
    static constexpr const char* MindVisionKey = "SOFTWARE\\MindVision\\Settings";
    static constexpr const char* Msvcp120 = "C:\\windows\\system32\\msvcp120.dll";
    // On the drive of the system directory.
    static constexpr const char* MindVisionLibraryOnDrive = "Program Files (x86)\\MindVision\\SDK\\MVCAMSDK.dll";
    static constexpr const char* MindVisionVersion = "2.1.10.196";

    static std::filesystem::path StateFolder() {
        const char* dir = std::getenv("VELQUIST_STANDIN_DIR");
        if (!dir || !*dir) throw std::logic_error("VELQUIST_STANDIN_DIR must point at a test folder");
        return dir;
    }

    static void CreateMachineKey(const std::string& subKey) {
        platform::RegistryKey::CreateSubKey(platform::RegistryHive::LocalMachine, platform::RegistryView::Registry64,
                                            subKey);
    }

    // Removes the key with its sub-keys and values; nothing when it is missing.
    static void RemoveMachineKey(const std::string& subKey) {
        const auto hive = StateFolder() / "registry" / "HKLM.json";
        if (!std::filesystem::exists(hive)) return;
        auto root = nlohmann::ordered_json::parse(ReadText(hive));
        std::vector<std::string> names = SplitKey(subKey);
        if (names.empty()) return;
        nlohmann::ordered_json* node = &root;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!node->contains("Keys")) return;
            auto& keys = (*node)["Keys"];
            auto it = keys.begin();
            while (it != keys.end() && !SameName(it.key(), names[i])) ++it;
            if (it == keys.end()) return;
            if (i + 1 == names.size()) {
                keys.erase(it);
                break;
            }
            node = &*it;
        }
        WriteText(hive, root.dump(2) + "\n");
    }

    // Writes a file at a Windows path (creating its folders); gives its place.
    static std::filesystem::path PutFile(const std::string& windowsPath, const std::string& content = "MZ") {
        const auto file = platform::FromWindowsPath(windowsPath);
        std::filesystem::create_directories(file.parent_path());
        WriteText(file, content);
        return file;
    }

    // The version text that the file at windowsPath carries; nullopt: none.
    static void SetFileVersionText(const std::string& windowsPath, const std::optional<std::string>& text) {
        SetVersionEntry(windowsPath, text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr));
    }

    // Makes every read of the file's version information fail (an I/O error).
    static void MakeFileVersionUnreadable(const std::string& windowsPath) {
        SetVersionEntry(windowsPath, nlohmann::ordered_json{{"Readable", false}});
    }

    // The system directory in its Windows form, e.g. "D:\Windows\system32".
    static void SetWindowsSystemDirectory(const std::string& text) {
        const auto file = StateFolder() / "windows.json";
        auto settings = std::filesystem::exists(file) ? nlohmann::ordered_json::parse(ReadText(file))
                                                      : nlohmann::ordered_json::object();
        settings["SystemDirectory"] = text;
        WriteText(file, settings.dump(2) + "\n");
    }

private:
    static bool SameName(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    }

    static std::vector<std::string> SplitKey(const std::string& subKey) {
        std::vector<std::string> names;
        std::string current;
        for (char c : subKey + "\\") {
            if (c != '\\') {
                current += c;
            } else if (!current.empty()) {
                names.push_back(current);
                current.clear();
            }
        }
        return names;
    }

    static void SetVersionEntry(const std::string& windowsPath, const nlohmann::ordered_json& entry) {
        const auto file = StateFolder() / "file-versions.json";
        auto table = std::filesystem::exists(file) ? nlohmann::ordered_json::parse(ReadText(file))
                                                   : nlohmann::ordered_json::object();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (SameName(it.key(), windowsPath)) {
                table.erase(it.key());
                break;
            }
        }
        table[windowsPath] = entry;
        WriteText(file, table.dump(2) + "\n");
    }

    static std::string ReadText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void WriteText(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    }
};

} // namespace velquist::testsupport
