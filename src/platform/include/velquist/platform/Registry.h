#pragma once
// The Windows registry with its views. On Linux a stand-in keeps one JSON file
// per hive in the stand-in state folder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velquist::platform {

enum class RegistryHive { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// Default is the view of the running process: 64-bit for our 64-bit builds.
// Registry32 sees HKLM\SOFTWARE\X at HKLM\SOFTWARE\WOW6432Node\X.
enum class RegistryView { Default, Registry64, Registry32 };

enum class RegistryValueKind : std::uint32_t {
    Unknown = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    MultiString = 7,
    QWord = 11
};

// String and ExpandString: std::string (UTF-8); DWord: std::int32_t; QWord:
// std::int64_t; MultiString: std::vector<std::string>; Binary (and types the
// API does not model, reported as Unknown): bytes.
using RegistryData = std::variant<std::monostate, std::string, std::int32_t, std::int64_t, std::vector<std::string>,
                                  std::vector<std::uint8_t>>;

struct RegistryValue {
    RegistryValueKind Kind = RegistryValueKind::Unknown;
    RegistryData Data;
};

// An open registry key. Names are UTF-8; sub-key paths use '\' between keys.
// Key and value names are matched without regard to case, as Windows does.
// Failures of the registry itself raise NativeError carrying the system code.
class RegistryKey {
public:
    // nullopt when the key does not exist.
    static std::optional<RegistryKey> Open(RegistryHive hive, RegistryView view, const std::string& subKey,
                                           bool writable);
    // Opens the key for reading and writing, creating every missing key on the path.
    static std::optional<RegistryKey> CreateSubKey(RegistryHive hive, RegistryView view, const std::string& subKey);

    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();

    // The unnamed default value, when set, is listed as "".
    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetSubKeyNames() const;
    // The value as stored: an ExpandString is not expanded. nullopt when missing.
    std::optional<RegistryValue> GetValue(const std::string& name) const;
    // ArgumentError when the data do not fit the kind (wrong alternative, an
    // empty or NUL-holding string in a MultiString, text that is not UTF-8).
    void SetValue(const std::string& name, const RegistryValue& value);
    // Does nothing when the value does not exist.
    void DeleteValue(const std::string& name);

    struct Impl;

private:
    explicit RegistryKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace velquist::platform
