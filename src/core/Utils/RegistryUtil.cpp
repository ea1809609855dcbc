#include "velquist/core/Utils/RegistryUtil.h"

#include "velquist/core/Utils/TextEncoding.h"

#include "velquist/platform/Errors.h"

#include <algorithm>
#include <string_view>

namespace velquist::utils {

namespace {

using platform::ArgumentError;
using platform::RegistryKey;

void CheckArguments(const std::string& subKeyPath, const std::string& valueName) {
    if (text::IsBlank(subKeyPath)) throw ArgumentError("subKeyPath");
    if (valueName.empty()) throw ArgumentError("valueName");
}

bool HasExactName(const RegistryKey& key, const std::string& valueName) {
    const auto names = key.GetValueNames();
    return std::find(names.begin(), names.end(), valueName) != names.end();
}

} // namespace

bool RegistryUtil::ValueExists(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                               RegistryView view) {
    CheckArguments(subKeyPath, valueName);
    const auto key = RegistryKey::Open(hive, view, subKeyPath, false);
    return key && HasExactName(*key, valueName);
}

bool RegistryUtil::TryGetValue(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                               RegistryData& value, RegistryValueKind& kind, RegistryView view) {
    value = std::monostate{};
    kind = RegistryValueKind::Unknown;
    const auto key = RegistryKey::Open(hive, view, subKeyPath, false);
    if (!key || !HasExactName(*key, valueName)) return false;
    auto stored = key->GetValue(valueName);
    if (!stored) return false; // removed between the listing and the read
    value = std::move(stored->Data);
    kind = stored->Kind;
    return true;
}

void RegistryUtil::SetValue(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                            const RegistryData& value, RegistryValueKind kind, RegistryView view) {
    CheckArguments(subKeyPath, valueName);
    auto key = RegistryKey::CreateSubKey(hive, view, subKeyPath);
    if (!key) throw platform::InvalidOperationError("Cannot create/open subkey: " + subKeyPath);
    key->SetValue(valueName, platform::RegistryValue{kind, value});
}

void RegistryUtil::SetDword(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                            std::int32_t value, RegistryView view) {
    SetValue(hive, subKeyPath, valueName, value, RegistryValueKind::DWord, view);
}

void RegistryUtil::SetQword(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                            std::int64_t value, RegistryView view) {
    SetValue(hive, subKeyPath, valueName, value, RegistryValueKind::QWord, view);
}

void RegistryUtil::SetString(RegistryHive hive, const std::string& subKeyPath, const std::string& valueName,
                             const std::string& value, RegistryView view) {
    SetValue(hive, subKeyPath, valueName, value, RegistryValueKind::String, view);
}

} // namespace velquist::utils
