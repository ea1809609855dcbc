#pragma once
#include "Text.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/Registry.h"
#include "velquist/platform/Utf8.h"

#include <limits>

namespace velquist::platform::detail {

// Throws ArgumentError when the data cannot be stored under the kind without
// loss. An int64 fits a DWORD when it lies between INT32_MIN and UINT32_MAX.
inline void ValidateRegistryValue(const RegistryValue& value) {
    const auto& d = value.Data;
    auto checkText = [](const std::string& s) {
        if (s.find('\0') != std::string::npos)
            throw ArgumentError("value: a registry string cannot hold a NUL character");
        if (!utf8::IsValid(s)) throw ArgumentError("value: the text is not valid UTF-8");
    };
    switch (value.Kind) {
    case RegistryValueKind::String:
    case RegistryValueKind::ExpandString:
        if (const auto* s = std::get_if<std::string>(&d)) {
            checkText(*s);
            return;
        }
        throw ArgumentError("value: a string kind needs text data");
    case RegistryValueKind::DWord:
        if (std::holds_alternative<std::int32_t>(d)) return;
        if (const auto* q = std::get_if<std::int64_t>(&d)) {
            if (*q >= std::numeric_limits<std::int32_t>::min() &&
                *q <= static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
                return;
            throw ArgumentError("value: the number does not fit a DWORD");
        }
        throw ArgumentError("value: a DWORD needs a 32-bit number");
    case RegistryValueKind::QWord:
        if (std::holds_alternative<std::int64_t>(d) || std::holds_alternative<std::int32_t>(d)) return;
        throw ArgumentError("value: a QWORD needs a 64-bit number");
    case RegistryValueKind::MultiString:
        if (const auto* list = std::get_if<std::vector<std::string>>(&d)) {
            for (const auto& s : *list) {
                if (s.empty()) throw ArgumentError("value: a multi-string cannot hold an empty string");
                checkText(s);
            }
            return;
        }
        throw ArgumentError("value: a multi-string needs a list of texts");
    case RegistryValueKind::Binary:
        if (std::holds_alternative<std::vector<std::uint8_t>>(d)) return;
        throw ArgumentError("value: binary data needs bytes");
    case RegistryValueKind::Unknown:
        break;
    }
    throw ArgumentError("value: unsupported registry value kind");
}

// The 32-bit DWORD stored for the data (already validated).
inline std::uint32_t DWordBits(const RegistryData& d) {
    if (const auto* v = std::get_if<std::int32_t>(&d)) return static_cast<std::uint32_t>(*v);
    return static_cast<std::uint32_t>(std::get<std::int64_t>(d));
}

inline std::uint64_t QWordBits(const RegistryData& d) {
    if (const auto* v = std::get_if<std::int32_t>(&d)) return static_cast<std::uint64_t>(static_cast<std::int64_t>(*v));
    return static_cast<std::uint64_t>(std::get<std::int64_t>(d));
}

} // namespace velquist::platform::detail
