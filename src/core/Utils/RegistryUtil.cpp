#include "Utils/RegistryUtil.h"

#include "velquist/platform/Errors.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace velquist::utils {

namespace {

using platform::ArgumentError;
using platform::RegistryKey;

// Decodes one UTF-8 character at i (advancing i); U+FFFD for a broken sequence.
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

// Unicode white space, as the platform's own "null or white space" test sees it.
bool IsWhiteSpace(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

bool IsBlank(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (!IsWhiteSpace(NextCodePoint(s, i))) return false;
    return true;
}

void CheckArguments(const std::string& subKeyPath, const std::string& valueName) {
    if (IsBlank(subKeyPath)) throw ArgumentError("subKeyPath");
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
    if (!stored) return false;  // removed between the listing and the read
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
