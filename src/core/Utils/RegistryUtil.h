#pragma once
#include "velquist/platform/Registry.h"

#include <cstdint>
#include <string>

namespace velquist::utils {

// Tests, reads and writes one registry value in a chosen view. Value names are
// compared exactly (ordinal, case-sensitive). Registry failures pass through.
class RegistryUtil {
public:
    using RegistryHive = platform::RegistryHive;
    using RegistryView = platform::RegistryView;
    using RegistryValueKind = platform::RegistryValueKind;
    using RegistryData = platform::RegistryData;

    RegistryUtil() = delete;

    // ArgumentError "subKeyPath" for a blank path, then "valueName" for an empty name.
    static bool ValueExists(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                            RegistryView view = RegistryView::Default);

    // The value as stored (REG_EXPAND_SZ unexpanded) and its kind; false, with
    // no data and kind Unknown, when the sub-key or the value is missing.
    static bool TryGetValue(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                            RegistryData& value, RegistryValueKind& kind, RegistryView view = RegistryView::Default);

    // Creates the sub-key path where missing and writes the value.
    // InvalidOperationError "Cannot create/open subkey: <path>" when no key comes back.
    static void SetValue(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                         const RegistryData& value, RegistryValueKind kind, RegistryView view = RegistryView::Default);
    static void SetDword(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                         std::int32_t value, RegistryView view = RegistryView::Default);
    static void SetQword(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                         std::int64_t value, RegistryView view = RegistryView::Default);
    static void SetString(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                          const std::string& value, RegistryView view = RegistryView::Default);
};

} // namespace velquist::utils
