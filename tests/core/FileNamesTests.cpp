#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "velquist/core/Utils/FileNames.h"

namespace {
using velquist::utils::IsPlainFileName;

TEST(FileNamesTest, NamesWindowsCannotHoldAsPlainFiles) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> kinds = {
        {"no name or a path", {"", "..", ".", "../evil.exe", "sub/file", "sub\\file", "C:file", "/abs"}},
        {"devices",
         {"CON", "con.exe", "Nul", "aux.tar.gz", "PRN.txt", "NUL .txt", "CONIN$", "conin$.txt", "CONOUT$",
          "ConOut$.log"}},
        {"ports", {"COM0", "COM1", "com9.zip", "LPT0", "lpt0.txt", "LPT1", "lpt5.log"}},
        {"ports with superscript digits", {"COM\xC2\xB9", "com\xC2\xB2.txt", "LPT\xC2\xB3", "lpt\xC2\xB9 .log"}},
        {"dot or blank at the end", {"...", "driver.", "driver.exe ", " "}},
        {"characters", {"a<b", "a>b", "a|b", "a?b", "a*b", "a\"b", "tab\tname", "bell\x07", std::string("nul\0x", 5)}},
    };
    for (const auto& [kind, names] : kinds) {
        for (const std::string& name : names) EXPECT_FALSE(IsPlainFileName(name)) << kind << ": " << name;
    }
}

// Dots inside a name are fine, and so are names that only begin like a device.
TEST(FileNamesTest, PlainNames) {
    for (const std::string name : {"a..b.zip", "COM10.txt", "CONSOLE.exe", "com.exe", "auxiliary.bin", ".hidden", "LPT",
                                   "CONIN", "CONOUT$x", "COM\xC2\xB9x", "COM\xC2\xB4", "LPT\xC2\xB9\xC2\xB9", "nul_x",
                                   " lead", "Setup.exe", "\xE4\xB8\xAD.txt", "DirectX_Repair(Enhanced_Edition).zip"}) {
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    }
}

} // namespace
