// Power stand-in: <state>/power.json holds the schemes with their AC values,
// the active scheme, and failures that tests ask for:
//   {"ActiveScheme": "<guid>",
//    "Schemes": {"<scheme guid>": {"<sub-group guid>": {"<setting guid>": 900}}},
//    "Failures": {"PowerReadACValueIndex": 5}}
// A function named under "Failures" gives that code without doing anything. A
// missing file has no schemes and no active scheme; GUIDs match in any case.
// The functions never throw: a file that cannot be read or written, or is
// malformed, gives its error code.
#include "velquist/platform/Power.h"

#include "StandIn.h"
#include "velquist/platform/Errors.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <limits>
#include <mutex>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace velquist::platform {

namespace {

std::mutex g_powerMutex; // serialises read-modify-write of the file

fs::path PowerFile() { return standin::StateFolder() / "power.json"; }

struct MalformedPower {};

Json Load() {
    std::string content;
    if (!standin::ReadFileIfExists(PowerFile(), content, standin::kPowerFileSizeLimit)) return Json::object();
    Json root;
    try {
        root = Json::parse(content);
    } catch (const Json::parse_error&) {
        throw MalformedPower{};
    }
    if (!root.is_object()) throw MalformedPower{};
    return root;
}

void Save(const Json& root) { standin::WriteFileAtomically(PowerFile(), root.dump(2) + "\n"); }

// The object member whose key is the GUID; nullptr when absent.
Json* FindGuid(Json& node, const Guid& guid) {
    if (!node.is_object()) throw MalformedPower{};
    for (auto it = node.begin(); it != node.end(); ++it) {
        const auto key = Guid::TryParse(it.key());
        if (key && *key == guid) return &*it;
    }
    return nullptr;
}

Json& EnsureGuid(Json& node, const Guid& guid) {
    if (Json* found = FindGuid(node, guid)) {
        if (!found->is_object()) throw MalformedPower{};
        return *found;
    }
    node[guid.ToString()] = Json::object();
    return node[guid.ToString()];
}

Json* Schemes(Json& root) {
    auto it = root.find("Schemes");
    if (it == root.end()) return nullptr;
    if (!it->is_object()) throw MalformedPower{};
    return &*it;
}

std::uint32_t InjectedFailure(const Json& root, const char* function) {
    auto failures = root.find("Failures");
    if (failures == root.end()) return 0;
    if (!failures->is_object()) throw MalformedPower{};
    auto it = failures->find(function);
    if (it == failures->end()) return 0;
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        throw MalformedPower{};
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// Runs one call under the lock and turns every failure into its code.
template <class F>
std::uint32_t Call(const char* function, F&& body) noexcept {
    try {
        std::lock_guard lock(g_powerMutex);
        Json root = Load();
        if (const std::uint32_t injected = InjectedFailure(root, function)) return injected;
        return body(root);
    } catch (const MalformedPower&) {
        return EBADMSG;
    } catch (const NativeError& e) {
        return e.NativeErrorCode() != 0 ? static_cast<std::uint32_t>(e.NativeErrorCode()) : EIO;
    } catch (...) {
        return EIO;
    }
}

Json* FindSetting(Json& root, const Guid& scheme, const Guid& subGroup, const Guid& setting) {
    Json* schemes = Schemes(root);
    Json* node = schemes ? FindGuid(*schemes, scheme) : nullptr;
    node = node ? FindGuid(*node, subGroup) : nullptr;
    return node ? FindGuid(*node, setting) : nullptr;
}

} // namespace

std::uint32_t PowerGetActiveScheme(Guid& scheme) {
    return Call("PowerGetActiveScheme", [&](Json& root) -> std::uint32_t {
        auto it = root.find("ActiveScheme");
        if (it == root.end()) return ENOENT;
        if (!it->is_string()) throw MalformedPower{};
        const auto active = Guid::TryParse(it->get<std::string>());
        if (!active) throw MalformedPower{};
        scheme = *active;
        return 0;
    });
}

std::uint32_t PowerSetActiveScheme(const Guid& scheme) {
    return Call("PowerSetActiveScheme", [&](Json& root) -> std::uint32_t {
        Json* schemes = Schemes(root);
        if (!schemes || !FindGuid(*schemes, scheme)) return ENOENT;
        root["ActiveScheme"] = scheme.ToString();
        Save(root);
        return 0;
    });
}

std::uint32_t PowerReadACValueIndex(const Guid& scheme, const Guid& subGroup, const Guid& setting,
                                    std::uint32_t& value) {
    return Call("PowerReadACValueIndex", [&](Json& root) -> std::uint32_t {
        Json* found = FindSetting(root, scheme, subGroup, setting);
        if (!found) return ENOENT;
        if (!found->is_number_unsigned() || found->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
            throw MalformedPower{};
        value = static_cast<std::uint32_t>(found->get<std::uint64_t>());
        return 0;
    });
}

std::uint32_t PowerWriteACValueIndex(const Guid& scheme, const Guid& subGroup, const Guid& setting,
                                     std::uint32_t value) {
    return Call("PowerWriteACValueIndex", [&](Json& root) -> std::uint32_t {
        Json* schemes = Schemes(root);
        Json* node = schemes ? FindGuid(*schemes, scheme) : nullptr;
        if (!node) return ENOENT;
        if (!node->is_object()) throw MalformedPower{};
        Json& group = EnsureGuid(*node, subGroup);
        if (Json* existing = FindGuid(group, setting))
            *existing = value;
        else
            group[setting.ToString()] = value;
        Save(root);
        return 0;
    });
}

} // namespace velquist::platform
