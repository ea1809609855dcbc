#include "velquist/platform/Registry.h"

#include "../shared/RegistryValueCheck.h"
#include "WinText.h"

#include <cstring>

namespace velquist::platform {

namespace {

using win32::ThrowWin32;
using win32::ToUtf8;
using win32::ToWide;

HKEY Root(RegistryHive hive) {
    switch (hive) {
    case RegistryHive::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryHive::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegistryHive::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegistryHive::Users:
        return HKEY_USERS;
    case RegistryHive::CurrentConfig:
        return HKEY_CURRENT_CONFIG;
    }
    throw ArgumentError("hive");
}

REGSAM ViewFlag(RegistryView view) {
    switch (view) {
    case RegistryView::Registry64:
        return KEY_WOW64_64KEY;
    case RegistryView::Registry32:
        return KEY_WOW64_32KEY;
    case RegistryView::Default:
        break;
    }
    return 0;
}

std::vector<std::string> SplitMulti(std::wstring_view data) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start < data.size()) {
        auto end = data.find(L'\0', start);
        if (end == std::wstring_view::npos) end = data.size();
        if (end > start) list.push_back(ToUtf8(data.substr(start, end - start)));
        start = end + 1;
    }
    return list;
}

RegistryValue Decode(DWORD type, const std::vector<BYTE>& bytes) {
    RegistryValue value;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::wstring_view text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        text = text.substr(0, text.find(L'\0'));
        value.Kind = type == REG_SZ ? RegistryValueKind::String : RegistryValueKind::ExpandString;
        value.Data = ToUtf8(text);
        return value;
    }
    case REG_MULTI_SZ:
        value.Kind = RegistryValueKind::MultiString;
        value.Data = SplitMulti({reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)});
        return value;
    case REG_DWORD:
        if (bytes.size() == 4) {
            std::int32_t v;
            std::memcpy(&v, bytes.data(), 4);
            value.Kind = RegistryValueKind::DWord;
            value.Data = v;
            return value;
        }
        break;
    case REG_QWORD:
        if (bytes.size() == 8) {
            std::int64_t v;
            std::memcpy(&v, bytes.data(), 8);
            value.Kind = RegistryValueKind::QWord;
            value.Data = v;
            return value;
        }
        break;
    case REG_BINARY:
        value.Kind = RegistryValueKind::Binary;
        value.Data = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        return value;
    default:
        break;
    }
    // Types the API does not model, and numbers of the wrong size, as raw bytes.
    value.Kind = RegistryValueKind::Unknown;
    value.Data = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    return value;
}

DWORD TypeOf(RegistryValueKind kind) {
    switch (kind) {
    case RegistryValueKind::String:
        return REG_SZ;
    case RegistryValueKind::ExpandString:
        return REG_EXPAND_SZ;
    case RegistryValueKind::Binary:
        return REG_BINARY;
    case RegistryValueKind::DWord:
        return REG_DWORD;
    case RegistryValueKind::MultiString:
        return REG_MULTI_SZ;
    case RegistryValueKind::QWord:
        return REG_QWORD;
    case RegistryValueKind::Unknown:
        break;
    }
    throw ArgumentError("value: unsupported registry value kind");
}

std::vector<BYTE> Encode(const RegistryValue& value) {
    auto bytesOf = [](const void* p, std::size_t n) {
        const auto* b = static_cast<const BYTE*>(p);
        return std::vector<BYTE>(b, b + n);
    };
    switch (value.Kind) {
    case RegistryValueKind::String:
    case RegistryValueKind::ExpandString: {
        const std::wstring text = ToWide(std::get<std::string>(value.Data), "value");
        return bytesOf(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    case RegistryValueKind::MultiString: {
        std::wstring all;
        for (const auto& s : std::get<std::vector<std::string>>(value.Data)) {
            all += ToWide(s, "value");
            all += L'\0';
        }
        all += L'\0';
        return bytesOf(all.data(), all.size() * sizeof(wchar_t));
    }
    case RegistryValueKind::DWord: {
        const std::uint32_t v = detail::DWordBits(value.Data);
        return bytesOf(&v, sizeof v);
    }
    case RegistryValueKind::QWord: {
        const std::uint64_t v = detail::QWordBits(value.Data);
        return bytesOf(&v, sizeof v);
    }
    case RegistryValueKind::Binary: {
        const auto& b = std::get<std::vector<std::uint8_t>>(value.Data);
        return std::vector<BYTE>(b.begin(), b.end());
    }
    case RegistryValueKind::Unknown:
        break;
    }
    throw ArgumentError("value: unsupported registry value kind");
}

} // namespace

struct RegistryKey::Impl {
    HKEY Key = nullptr;
    ~Impl() {
        if (Key) RegCloseKey(Key);
    }
};

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<RegistryKey> RegistryKey::Open(RegistryHive hive, RegistryView view, const std::string& subKey,
                                             bool writable) {
    const std::wstring path = ToWide(subKey, "subKey");
    HKEY key = nullptr;
    const LSTATUS rc =
        RegOpenKeyExW(Root(hive), path.c_str(), 0, KEY_READ | (writable ? KEY_WRITE : 0) | ViewFlag(view), &key);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return std::nullopt;
    if (rc != ERROR_SUCCESS) ThrowWin32("Cannot open registry key '" + subKey + "'", static_cast<DWORD>(rc));
    auto impl = std::make_unique<Impl>();
    impl->Key = key;
    return RegistryKey(std::move(impl));
}

std::optional<RegistryKey> RegistryKey::CreateSubKey(RegistryHive hive, RegistryView view, const std::string& subKey) {
    const std::wstring path = ToWide(subKey, "subKey");
    HKEY key = nullptr;
    const LSTATUS rc = RegCreateKeyExW(Root(hive), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE | ViewFlag(view), nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) ThrowWin32("Cannot create registry key '" + subKey + "'", static_cast<DWORD>(rc));
    if (!key) return std::nullopt;
    auto impl = std::make_unique<Impl>();
    impl->Key = key;
    return RegistryKey(std::move(impl));
}

std::vector<std::string> RegistryKey::GetValueNames() const {
    std::vector<std::string> names;
    std::vector<wchar_t> buffer(256);
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(buffer.size());
        const LSTATUS rc = RegEnumValueW(_impl->Key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() * 2);
            --index;
            continue;
        }
        if (rc != ERROR_SUCCESS) ThrowWin32("Cannot list registry values", static_cast<DWORD>(rc));
        names.push_back(ToUtf8(std::wstring_view(buffer.data(), length)));
    }
    return names;
}

std::vector<std::string> RegistryKey::GetSubKeyNames() const {
    std::vector<std::string> names;
    wchar_t buffer[256]; // the longest key name is 255 characters
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        const LSTATUS rc = RegEnumKeyExW(_impl->Key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) ThrowWin32("Cannot list registry keys", static_cast<DWORD>(rc));
        names.push_back(ToUtf8(std::wstring_view(buffer, length)));
    }
    return names;
}

std::optional<RegistryValue> RegistryKey::GetValue(const std::string& name) const {
    const std::wstring wname = ToWide(name, "name");
    std::vector<BYTE> data(256);
    for (;;) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LSTATUS rc = RegQueryValueExW(_impl->Key, wname.c_str(), nullptr, &type, data.data(), &size);
        if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (rc == ERROR_MORE_DATA) {
            data.resize(std::max<std::size_t>(size, data.size() * 2));
            continue;
        }
        if (rc != ERROR_SUCCESS) ThrowWin32("Cannot read registry value '" + name + "'", static_cast<DWORD>(rc));
        data.resize(size);
        return Decode(type, data);
    }
}

void RegistryKey::SetValue(const std::string& name, const RegistryValue& value) {
    detail::ValidateRegistryValue(value);
    const std::wstring wname = ToWide(name, "name");
    const std::vector<BYTE> data = Encode(value);
    const LSTATUS rc =
        RegSetValueExW(_impl->Key, wname.c_str(), 0, TypeOf(value.Kind), data.data(), static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) ThrowWin32("Cannot write registry value '" + name + "'", static_cast<DWORD>(rc));
}

void RegistryKey::DeleteValue(const std::string& name) {
    const std::wstring wname = ToWide(name, "name");
    const LSTATUS rc = RegDeleteValueW(_impl->Key, wname.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        ThrowWin32("Cannot delete registry value '" + name + "'", static_cast<DWORD>(rc));
}

} // namespace velquist::platform
