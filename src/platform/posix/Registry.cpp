// Registry stand-in: one JSON file per hive in <state>/registry/ (HKLM.json,
// HKCU.json, HKCR.json, HKU.json, HKCC.json). A hive file holds the root key;
// a key is {"Keys": {name: key...}, "Values": {name: {"Kind": "REG_SZ",
// "Data": ...}}}. A missing file is an empty hive. A key with "AccessDenied":
// true stands in for a key whose security refuses writing: opening it for
// writing fails with EACCES.
#include "velquist/platform/Registry.h"

#include "../shared/RegistryValueCheck.h"
#include "../shared/Text.h"
#include "StandIn.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <limits>
#include <mutex>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace velquist::platform {

namespace {

std::mutex g_hiveMutex; // serialises read-modify-write of the hive files

const char* HiveFileName(RegistryHive hive) {
    switch (hive) {
    case RegistryHive::ClassesRoot:
        return "HKCR.json";
    case RegistryHive::CurrentUser:
        return "HKCU.json";
    case RegistryHive::LocalMachine:
        return "HKLM.json";
    case RegistryHive::Users:
        return "HKU.json";
    case RegistryHive::CurrentConfig:
        return "HKCC.json";
    }
    throw ArgumentError("hive");
}

fs::path HiveFile(RegistryHive hive) { return standin::StateFolder() / "registry" / HiveFileName(hive); }

[[noreturn]] void ThrowMalformed(const fs::path& file, const std::string& detail) {
    throw NativeError("Malformed registry hive file '" + file.string() + "': " + detail, EBADMSG);
}

std::vector<std::string> SplitPath(RegistryHive hive, RegistryView view, const std::string& subKey) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : subKey) {
        if (c == '\\') {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    for (const auto& p : parts)
        if (!utf8::IsValid(p)) throw ArgumentError("subKey: the name is not valid UTF-8");
    // A 32-bit process on 64-bit Windows sees HKLM\SOFTWARE\WOW6432Node as HKLM\SOFTWARE.
    if (view == RegistryView::Registry32 && hive == RegistryHive::LocalMachine && !parts.empty() &&
        detail::NamesEqual(parts[0], "SOFTWARE") && (parts.size() < 2 || !detail::NamesEqual(parts[1], "WOW6432Node")))
        parts.insert(parts.begin() + 1, "WOW6432Node");
    return parts;
}

class HiveDocument {
public:
    explicit HiveDocument(RegistryHive hive) : _file(HiveFile(hive)) {
        std::string content;
        if (!standin::ReadFileIfExists(_file, content, standin::kRegistryHiveSizeLimit)) {
            _root = Json::object();
            return;
        }
        try {
            _root = Json::parse(content);
        } catch (const Json::parse_error& e) {
            ThrowMalformed(_file, e.what());
        }
        if (!_root.is_object()) ThrowMalformed(_file, "the hive is not a JSON object");
    }

    const fs::path& File() const { return _file; }

    Json* Find(const std::vector<std::string>& path) {
        Json* node = &_root;
        for (const auto& name : path) {
            node = Child(*node, name);
            if (!node) return nullptr;
        }
        return node;
    }

    // Walks the path, adding missing keys; true in created when one was added.
    Json& Ensure(const std::vector<std::string>& path, bool& created) {
        Json* node = &_root;
        for (const auto& name : path) {
            Json* child = Child(*node, name);
            if (!child) {
                if (!Member(*node, "Keys")) (*node)["Keys"] = Json::object();
                Json& keys = *Member(*node, "Keys");
                keys[name] = Json::object();
                child = &keys[name];
                created = true;
            }
            node = child;
        }
        return *node;
    }

    // The node's "Keys" or "Values" object; nullptr when absent.
    Json* Member(Json& node, const char* name) {
        auto it = node.find(name);
        if (it == node.end()) return nullptr;
        if (!it->is_object()) ThrowMalformed(_file, std::string("\"") + name + "\" is not an object");
        return &*it;
    }

    void Save() { standin::WriteFileAtomically(_file, _root.dump(2) + "\n"); }

private:
    Json* Child(Json& node, const std::string& name) {
        Json* keys = Member(node, "Keys");
        if (!keys) return nullptr;
        for (auto it = keys->begin(); it != keys->end(); ++it) {
            if (detail::NamesEqual(it.key(), name)) {
                if (!it->is_object()) ThrowMalformed(_file, "key '" + it.key() + "' is not an object");
                return &*it;
            }
        }
        return nullptr;
    }

    fs::path _file;
    Json _root;
};

struct KindName {
    RegistryValueKind Kind;
    const char* Name;
};
constexpr KindName kKindNames[] = {
    {RegistryValueKind::String, "REG_SZ"},
    {RegistryValueKind::ExpandString, "REG_EXPAND_SZ"},
    {RegistryValueKind::Binary, "REG_BINARY"},
    {RegistryValueKind::DWord, "REG_DWORD"},
    {RegistryValueKind::MultiString, "REG_MULTI_SZ"},
    {RegistryValueKind::QWord, "REG_QWORD"},
};

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

bool FromHex(const std::string& text, std::vector<std::uint8_t>& bytes) {
    if (text.size() % 2 != 0) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

Json Encode(const RegistryValue& value) {
    Json entry = Json::object();
    for (const auto& k : kKindNames)
        if (k.Kind == value.Kind) entry["Kind"] = k.Name;
    switch (value.Kind) {
    case RegistryValueKind::String:
    case RegistryValueKind::ExpandString:
        entry["Data"] = std::get<std::string>(value.Data);
        break;
    case RegistryValueKind::DWord:
        entry["Data"] = detail::DWordBits(value.Data);
        break;
    case RegistryValueKind::QWord:
        entry["Data"] = detail::QWordBits(value.Data);
        break;
    case RegistryValueKind::MultiString:
        entry["Data"] = std::get<std::vector<std::string>>(value.Data);
        break;
    case RegistryValueKind::Binary:
        entry["Data"] = ToHex(std::get<std::vector<std::uint8_t>>(value.Data));
        break;
    case RegistryValueKind::Unknown:
        break;
    }
    return entry;
}

RegistryValue Decode(const Json& entry, const std::string& name, const fs::path& file) {
    auto bad = [&](const std::string& why) -> RegistryValue { ThrowMalformed(file, "value '" + name + "' " + why); };
    if (!entry.is_object()) return bad("is not an object");
    const auto kindIt = entry.find("Kind");
    const auto dataIt = entry.find("Data");
    if (kindIt == entry.end() || !kindIt->is_string()) return bad("has no \"Kind\" text");
    if (dataIt == entry.end()) return bad("has no \"Data\"");
    const std::string kindName = kindIt->get<std::string>();
    const Json& data = *dataIt;
    RegistryValue value;
    bool known = false;
    for (const auto& k : kKindNames)
        if (kindName == k.Name) {
            value.Kind = k.Kind;
            known = true;
        }
    if (!known) return bad("has the unknown kind \"" + kindName + "\"");
    switch (value.Kind) {
    case RegistryValueKind::String:
    case RegistryValueKind::ExpandString:
        if (!data.is_string()) return bad("of kind " + kindName + " needs a text");
        value.Data = data.get<std::string>();
        break;
    case RegistryValueKind::DWord:
        if (data.is_number_unsigned() && data.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
            value.Data = static_cast<std::int32_t>(static_cast<std::uint32_t>(data.get<std::uint64_t>()));
        else if (data.is_number_integer() && !data.is_number_unsigned() &&
                 data.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                 data.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max())
            value.Data = static_cast<std::int32_t>(data.get<std::int64_t>());
        else
            return bad("of kind REG_DWORD needs a 32-bit whole number");
        break;
    case RegistryValueKind::QWord:
        if (data.is_number_unsigned())
            value.Data = static_cast<std::int64_t>(data.get<std::uint64_t>());
        else if (data.is_number_integer())
            value.Data = data.get<std::int64_t>();
        else
            return bad("of kind REG_QWORD needs a 64-bit whole number");
        break;
    case RegistryValueKind::MultiString: {
        if (!data.is_array()) return bad("of kind REG_MULTI_SZ needs a list of texts");
        std::vector<std::string> list;
        for (const auto& item : data) {
            if (!item.is_string()) return bad("of kind REG_MULTI_SZ needs a list of texts");
            list.push_back(item.get<std::string>());
        }
        value.Data = std::move(list);
        break;
    }
    case RegistryValueKind::Binary: {
        std::vector<std::uint8_t> bytes;
        if (!data.is_string() || !FromHex(data.get<std::string>(), bytes))
            return bad("of kind REG_BINARY needs a text of hex digit pairs");
        value.Data = std::move(bytes);
        break;
    }
    case RegistryValueKind::Unknown:
        break;
    }
    return value;
}

[[noreturn]] void ThrowKeyGone() { throw NativeError("The registry key has been deleted.", ENOENT); }

void RefuseWritingWhenDenied(const Json& node) {
    auto it = node.find("AccessDenied");
    if (it != node.end() && it->is_boolean() && it->get<bool>())
        throw NativeError("Access to the registry key is denied.", EACCES);
}

} // namespace

struct RegistryKey::Impl {
    RegistryHive Hive;
    std::vector<std::string> Path;
    bool Writable;
};

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<RegistryKey> RegistryKey::Open(RegistryHive hive, RegistryView view, const std::string& subKey,
                                             bool writable) {
    auto path = SplitPath(hive, view, subKey);
    std::lock_guard lock(g_hiveMutex);
    HiveDocument doc(hive);
    Json* node = doc.Find(path);
    if (!node) return std::nullopt;
    if (writable) RefuseWritingWhenDenied(*node);
    return RegistryKey(std::make_unique<Impl>(Impl{hive, std::move(path), writable}));
}

std::optional<RegistryKey> RegistryKey::CreateSubKey(RegistryHive hive, RegistryView view, const std::string& subKey) {
    auto path = SplitPath(hive, view, subKey);
    std::lock_guard lock(g_hiveMutex);
    HiveDocument doc(hive);
    bool created = false;
    if (Json* existing = doc.Find(path)) RefuseWritingWhenDenied(*existing);
    doc.Ensure(path, created);
    if (created) doc.Save();
    return RegistryKey(std::make_unique<Impl>(Impl{hive, std::move(path), true}));
}

std::vector<std::string> RegistryKey::GetValueNames() const {
    std::lock_guard lock(g_hiveMutex);
    HiveDocument doc(_impl->Hive);
    Json* node = doc.Find(_impl->Path);
    if (!node) ThrowKeyGone();
    std::vector<std::string> names;
    if (Json* values = doc.Member(*node, "Values"))
        for (auto it = values->begin(); it != values->end(); ++it) names.push_back(it.key());
    return names;
}

std::vector<std::string> RegistryKey::GetSubKeyNames() const {
    std::lock_guard lock(g_hiveMutex);
    HiveDocument doc(_impl->Hive);
    Json* node = doc.Find(_impl->Path);
    if (!node) ThrowKeyGone();
    std::vector<std::string> names;
    if (Json* keys = doc.Member(*node, "Keys"))
        for (auto it = keys->begin(); it != keys->end(); ++it) names.push_back(it.key());
    return names;
}

std::optional<RegistryValue> RegistryKey::GetValue(const std::string& name) const {
    std::lock_guard lock(g_hiveMutex);
    HiveDocument doc(_impl->Hive);
    Json* node = doc.Find(_impl->Path);
    if (!node) ThrowKeyGone();
    if (Json* values = doc.Member(*node, "Values"))
        for (auto it = values->begin(); it != values->end(); ++it)
            if (detail::NamesEqual(it.key(), name)) return Decode(*it, it.key(), doc.File());
    return std::nullopt;
}

void RegistryKey::SetValue(const std::string& name, const RegistryValue& value) {
    if (!utf8::IsValid(name)) throw ArgumentError("name: the value name is not valid UTF-8");
    detail::ValidateRegistryValue(value);
    if (!_impl->Writable) throw NativeError("The registry key was opened for reading only.", EACCES);
    std::lock_guard lock(g_hiveMutex);
    HiveDocument doc(_impl->Hive);
    Json* node = doc.Find(_impl->Path);
    if (!node) ThrowKeyGone();
    if (!doc.Member(*node, "Values")) (*node)["Values"] = Json::object();
    Json& values = *doc.Member(*node, "Values");
    std::string storedName = name; // an existing value keeps the spelling of its name
    for (auto it = values.begin(); it != values.end(); ++it)
        if (detail::NamesEqual(it.key(), name)) storedName = it.key();
    values[storedName] = Encode(value);
    doc.Save();
}

void RegistryKey::DeleteValue(const std::string& name) {
    if (!_impl->Writable) throw NativeError("The registry key was opened for reading only.", EACCES);
    std::lock_guard lock(g_hiveMutex);
    HiveDocument doc(_impl->Hive);
    Json* node = doc.Find(_impl->Path);
    if (!node) ThrowKeyGone();
    Json* values = doc.Member(*node, "Values");
    if (!values) return;
    for (auto it = values->begin(); it != values->end(); ++it) {
        if (detail::NamesEqual(it.key(), name)) {
            const std::string storedName = it.key();
            values->erase(storedName);
            doc.Save();
            return;
        }
    }
}

} // namespace velquist::platform
