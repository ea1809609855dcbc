// Plays a runtime installer (or the DirectX repair tool) in the page tests. It
// appends "<its file name>|<arg>|<arg>..." to installs.log in
// $VELQUIST_FAKE_INSTALL_DIR, then carries out the lines of
// "<its file name>.effects" in that folder:
//   key <sub-key>   creates that HKLM sub-key (64-bit view) in the registry stand-in
//   file <path>     creates an empty file (and its folders)
//   winfile <path>  writes a file at a Windows path of the stand-in
//   version <text>|<Windows path>  gives that file its version text
//   hold <path>     waits until that file exists before going on
//   exit <code>     ends with that code
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "RuntimeStandIn.h"
#include "velquist/platform/Registry.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const char* dir = std::getenv("VELQUIST_FAKE_INSTALL_DIR");
    if (dir == nullptr || *dir == '\0') {
        std::cerr << "VELQUIST_FAKE_INSTALL_DIR is not set\n";
        return 2;
    }
    const fs::path folder(dir);
    const std::string name = fs::path(argv[0]).filename().string();
    {
        std::string line = name;
        for (int i = 1; i < argc; ++i) line += "|" + std::string(argv[i]);
        std::ofstream(folder / "installs.log", std::ios::app) << line << "\n";
    }
    std::ifstream effects(folder / (name + ".effects"));
    for (std::string line; std::getline(effects, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string verb = line.substr(0, space);
        const std::string operand = line.substr(space + 1);
        if (verb == "key") {
            velquist::platform::RegistryKey::CreateSubKey(velquist::platform::RegistryHive::LocalMachine,
                                                          velquist::platform::RegistryView::Registry64, operand);
        } else if (verb == "file") {
            fs::create_directories(fs::path(operand).parent_path());
            std::ofstream(operand) << "";
        } else if (verb == "winfile") {
            velquist::testsupport::RuntimeStandIn::PutFile(operand);
        } else if (verb == "version") {
            const auto bar = operand.find('|');
            velquist::testsupport::RuntimeStandIn::SetFileVersionText(operand.substr(bar + 1), operand.substr(0, bar));
        } else if (verb == "hold") {
            while (!fs::exists(operand)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (verb == "exit") {
            return std::atoi(operand.c_str());
        }
    }
    return 0;
}
