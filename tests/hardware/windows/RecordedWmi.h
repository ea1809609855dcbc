#pragma once
// Recorded WMI answers for the Windows back end's tests: rows in the form WMI
// delivers them (CIM type plus the VARIANT's carrier: uint32 as I4, 64-bit
// integers as BSTR, booleans as VARIANT_BOOL), read from fixture files, and a
// stand-in for the Windows calls.
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../TestSupport.h"
#include "velquist/hardware/Windows/IWmiQueryProvider.h"
#include "velquist/hardware/Windows/WindowsApi.h"
#include "velquist/hardware/Windows/WmiErrors.h"

namespace velquist::hardware::testing {

using namespace velquist::hardware::Windows;

inline std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One recorded row; property names are matched without regard to case.
class RecordedRow : public IWmiPropertySource {
public:
    void Set(const std::string& name, WmiRawValue value) { _values[Lower(name)] = std::move(value); }
    WmiValue Item(const std::string& propertyName) const override {
        auto it = _values.find(Lower(propertyName));
        if (it == _values.end()) ThrowWmiError(WbemStatus::NotFound);
        return ConvertRawValue(it->second);
    }

private:
    std::map<std::string, WmiRawValue> _values;
};

struct RecordedQuery {
    std::vector<std::shared_ptr<RecordedRow>> Rows;
    // A status that fails the fetch after the rows (0: the rows just end).
    std::uint32_t FailStatus = 0;
};

inline std::int32_t ParseCimType(const std::string& name) {
    static const std::map<std::string, CimType> types = {
        {"sint8", CimType::SInt8},       {"uint8", CimType::UInt8},         {"sint16", CimType::SInt16},
        {"uint16", CimType::UInt16},     {"sint32", CimType::SInt32},       {"uint32", CimType::UInt32},
        {"sint64", CimType::SInt64},     {"uint64", CimType::UInt64},       {"real32", CimType::Real32},
        {"real64", CimType::Real64},     {"boolean", CimType::Boolean},     {"string", CimType::String},
        {"datetime", CimType::DateTime}, {"reference", CimType::Reference}, {"char16", CimType::Char16},
        {"object", CimType::Object}};
    const bool array = name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0;
    auto it = types.find(array ? name.substr(0, name.size() - 2) : name);
    if (it == types.end()) throw std::runtime_error("unknown CIM type in fixture: " + name);
    return static_cast<std::int32_t>(it->second) | (array ? CimFlagArray : 0);
}

inline WmiRawScalar ParseCarried(const std::string& carrier, const std::string& text) {
    if (carrier == "NULL") return std::monostate{};
    if (carrier == "BSTR") return text;
    if (carrier == "BOOL")
        return VariantBool{static_cast<std::int16_t>(text == "true" ? -1 : text == "false" ? 0 : std::stoi(text))};
    if (carrier == "I4") return static_cast<std::int32_t>(std::stol(text));
    if (carrier == "I2") return static_cast<std::int16_t>(std::stoi(text));
    if (carrier == "UI1") return static_cast<std::uint8_t>(std::stoul(text));
    if (carrier == "R4") return std::stof(text);
    if (carrier == "R8") return std::stod(text);
    throw std::runtime_error("unknown carrier in fixture: " + carrier);
}

// A WQL answer file:
//   query <scope> <WQL text>          starts a recorded query
//   row                                starts a row of it
//   <Name> <cimtype>[[]] <carrier> [value]   one property; arrays: ARRAY:<carrier> a|b|c
//   fail 0x8004100E                    the fetch after the rows fails with this status
class RecordedWmiQueryProvider : public IWmiQueryProvider {
public:
    RecordedWmiQueryProvider() = default;
    explicit RecordedWmiQueryProvider(const std::string& fixture) { Load(Fixture("windows/" + fixture)); }

    void Load(const std::filesystem::path& file) {
        std::istringstream in(ReadFile(file));
        std::string line;
        RecordedQuery* current = nullptr;
        std::shared_ptr<RecordedRow> row;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string trimmed = text::Trim(line);
            if (trimmed.empty() || trimmed[0] == '#') continue;
            if (text::StartsWith(trimmed, "query ")) {
                auto rest = trimmed.substr(6);
                auto space = rest.find(' ');
                current = &_queries[{rest.substr(0, space), rest.substr(space + 1)}];
                row.reset();
            } else if (trimmed == "row") {
                if (!current) throw std::runtime_error("row before query in " + file.string());
                row = std::make_shared<RecordedRow>();
                current->Rows.push_back(row);
            } else if (text::StartsWith(trimmed, "fail ")) {
                current->FailStatus = static_cast<std::uint32_t>(std::stoul(trimmed.substr(5), nullptr, 16));
            } else {
                if (!row) throw std::runtime_error("property outside a row in " + file.string() + ": " + line);
                std::istringstream parts(trimmed);
                std::string name, type, carrier;
                parts >> name >> type >> carrier;
                std::string value;
                std::getline(parts, value);
                if (!value.empty() && value[0] == ' ') value.erase(0, 1);
                WmiRawValue raw;
                raw.Type = ParseCimType(type);
                if (text::StartsWith(carrier, "ARRAY:")) {
                    raw.IsArray = true;
                    for (const auto& item : text::Split(value, "|", false))
                        raw.Elements.push_back(ParseCarried(carrier.substr(6), item));
                } else {
                    raw.Scalar = ParseCarried(carrier, value);
                }
                row->Set(name, std::move(raw));
            }
        }
    }

    // Adds rows made in the test.
    RecordedQuery& Record(const std::string& scope, const std::string& query) { return _queries[{scope, query}]; }

    WmiRows Query(const std::string& scope, const std::string& query) override {
        return WmiRows([this, scope, query]() -> std::unique_ptr<IWmiRowEnumerator> {
            Issued.push_back(scope + " " + query);
            auto it = _queries.find({scope, query});
            if (it == _queries.end()) {
                Unrecorded.push_back(scope + " " + query);
                // What WMI answers for a class it does not know.
                ThrowWmiError(WbemStatus::InvalidClass);
            }
            ++OpenEnumerators;
            return std::make_unique<Enumerator>(it->second, &OpenEnumerators);
        });
    }

    WmiRows QueryRelated(const std::string& scope, WmiObject source, const std::string& relatedClass) override {
        if (!source)
            return WmiRows(
                []() -> std::unique_ptr<IWmiRowEnumerator> { return std::make_unique<Enumerator>(Empty(), nullptr); });
        if (relatedClass.empty()) throw platform::ArgumentError("The related class must not be empty.");
        const WmiValue path = source->Item("__RELPATH");
        const auto* text = path.TryGet<std::string>();
        return Query(scope,
                     "ASSOCIATORS OF {" + (text ? *text : std::string()) + "} WHERE ResultClass = " + relatedClass);
    }

    std::vector<std::string> Issued;
    std::vector<std::string> Unrecorded;
    int OpenEnumerators = 0;

private:
    static const RecordedQuery& Empty() {
        static const RecordedQuery none;
        return none;
    }

    class Enumerator : public IWmiRowEnumerator {
    public:
        Enumerator(const RecordedQuery& query, int* open) : _query(query), _open(open) {}
        ~Enumerator() override {
            if (_open) --*_open;
        }
        WmiObject Next() override {
            if (_next < _query.Rows.size()) return _query.Rows[_next++];
            if (_query.FailStatus != 0) ThrowWmiError(_query.FailStatus);
            return nullptr;
        }

    private:
        const RecordedQuery& _query;
        std::size_t _next = 0;
        int* _open;
    };

    std::map<std::pair<std::string, std::string>, RecordedQuery> _queries;
};

// The Windows calls answered by the test: version and memory figures, the
// processor counter's values, registry values; waits are only recorded.
class FakeWindowsApi : public IWindowsApi {
public:
    long RtlGetVersionStatus = 0;
    OsVersionInfoEx VersionInfo{};
    bool MemoryCallSucceeds = true;
    MEMORYSTATUSEX Memory{};
    int MemoryCalls = 0;
    // nullopt: the counter cannot be opened; else the values of its samples.
    std::optional<std::vector<std::optional<float>>> CounterValues;
    bool CounterFailsOnSecondSample = false;
    std::vector<std::chrono::milliseconds> Sleeps;
    std::map<std::pair<std::string, std::string>, platform::RegistryValue> Registry;
    std::map<std::string, long> RegistryErrors; // sub-key -> native code thrown when it is read
    std::vector<std::string> RegistryReads;

    long RtlGetVersion(OsVersionInfoEx& info) override {
        if (info.dwOSVersionInfoSize != sizeof(OsVersionInfoEx)) return static_cast<long>(0xC000000D);
        if (RtlGetVersionStatus == 0) {
            VersionInfo.dwOSVersionInfoSize = info.dwOSVersionInfoSize;
            info = VersionInfo;
        }
        return RtlGetVersionStatus;
    }
    bool GlobalMemoryStatusEx(MEMORYSTATUSEX& buffer) override {
        ++MemoryCalls;
        if (buffer.dwLength != 64 || !MemoryCallSucceeds) return false;
        buffer = Memory;
        buffer.dwLength = 64;
        return true;
    }
    std::unique_ptr<IPerformanceCounter> OpenPerformanceCounter(const std::string& category, const std::string& counter,
                                                                const std::string& instance) override {
        OpenedCounter = category + "|" + counter + "|" + instance;
        if (!CounterValues) throw platform::NativeError("no such counter", 0xC0000BB8L);
        return std::make_unique<Counter>(*this);
    }
    void Sleep(std::chrono::milliseconds d) override { Sleeps.push_back(d); }
    std::optional<platform::RegistryValue> ReadLocalMachineValue(const std::string& subKey,
                                                                 const std::string& valueName) override {
        RegistryReads.push_back(subKey + "|" + valueName);
        auto error = RegistryErrors.find(subKey);
        if (error != RegistryErrors.end()) throw platform::NativeError("registry refused", error->second);
        auto it = Registry.find({subKey, valueName});
        if (it == Registry.end()) return std::nullopt;
        return it->second;
    }

    std::string OpenedCounter;
    int CounterClosed = 0;

private:
    class Counter : public IPerformanceCounter {
    public:
        explicit Counter(FakeWindowsApi& api) : _api(api) {}
        ~Counter() override { ++_api.CounterClosed; }
        std::optional<float> NextValue() override {
            if (_api.CounterFailsOnSecondSample && _sample == 1) throw platform::NativeError("sample failed", 1);
            const auto& values = *_api.CounterValues;
            return _sample < values.size() ? values[_sample++] : std::nullopt;
        }

    private:
        FakeWindowsApi& _api;
        std::size_t _sample = 0;
    };
};

inline platform::RegistryValue RegString(const std::string& s) {
    return {platform::RegistryValueKind::String, platform::RegistryData(s)};
}
inline platform::RegistryValue RegQWord(std::int64_t v) {
    return {platform::RegistryValueKind::QWord, platform::RegistryData(v)};
}
inline platform::RegistryValue RegDWord(std::int32_t v) {
    return {platform::RegistryValueKind::DWord, platform::RegistryData(v)};
}

} // namespace velquist::hardware::testing
