#include "velquist/core/i18n/TextLookup.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <nlohmann/json.hpp>

#include "velquist/platform/Errors.h"

namespace velquist::i18n {

namespace {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::optional<std::string> Usable(const StringTable& table, std::string_view key) {
    auto it = table.find(key);
    if (it == table.end() || IsBlank(it->second)) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace

StringTable ParseStringTable(std::string_view json) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        throw platform::ArgumentError(std::string("String table is not valid JSON: ") + e.what());
    }
    if (!document.is_object()) {
        throw platform::ArgumentError("String table must be a JSON object of key/text pairs.");
    }
    StringTable table;
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) {
            throw platform::ArgumentError("String table entry '" + key + "' is not a text.");
        }
        table.emplace(key, value.get<std::string>());
    }
    return table;
}

std::string CanonicalCultureName(std::string_view name) {
    std::string canonical;
    canonical.reserve(name.size());
    std::size_t start = 0;
    for (int part = 0;; ++part) {
        const std::size_t dash = name.find('-', start);
        const std::string_view subtag = name.substr(start, dash == std::string_view::npos ? name.npos : dash - start);
        const bool letters =
            std::all_of(subtag.begin(), subtag.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
        const bool region = part > 0 && subtag.size() == 2 && letters;
        const bool script = part > 0 && subtag.size() == 4 && letters;
        for (std::size_t i = 0; i < subtag.size(); ++i) {
            const auto c = static_cast<unsigned char>(subtag[i]);
            const bool upper = region || (script && i == 0);
            canonical += static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
        }
        if (dash == std::string_view::npos) {
            return canonical;
        }
        canonical += '-';
        start = dash + 1;
    }
}

std::string ParentCulture(std::string_view culture) {
    const auto dash = culture.rfind('-');
    return dash == std::string_view::npos ? std::string() : std::string(culture.substr(0, dash));
}

TextLookup& TextLookup::Default() {
    static TextLookup instance;
    return instance;
}

void TextLookup::RegisterTable(std::string culture, StringTable table) {
    std::unique_lock lock(_mutex);
    _tables.insert_or_assign(CanonicalCultureName(culture), std::move(table));
    _merged.clear();
}

void TextLookup::CarryTable(std::string culture, StringTable table) {
    std::unique_lock lock(_mutex);
    _carried.insert_or_assign(CanonicalCultureName(culture), std::move(table));
}

const StringTable* TextLookup::CarriedTable(std::string_view culture) const {
    std::shared_lock lock(_mutex);
    auto it = _carried.find(CanonicalCultureName(culture));
    return it == _carried.end() ? nullptr : &it->second;
}

void TextLookup::Register(std::string startCulture) {
    std::unique_lock lock(_mutex);
    _registered = true;
    _startCulture = CanonicalCultureName(startCulture);
    _currentCulture = _startCulture;
    MergedLocked(_currentCulture, true);
}

bool TextLookup::IsRegistered() const {
    std::shared_lock lock(_mutex);
    return _registered;
}

bool TextLookup::HasTables() const {
    std::shared_lock lock(_mutex);
    return !_tables.empty();
}

std::string TextLookup::StartCulture() const {
    std::shared_lock lock(_mutex);
    return _startCulture;
}

bool TextLookup::SetCurrentCulture(std::string culture) {
    culture = CanonicalCultureName(culture);
    std::unique_lock lock(_mutex);
    if (culture == _currentCulture) {
        return false;
    }
    _currentCulture = std::move(culture);
    MergedLocked(_currentCulture, true);
    return true;
}

std::string TextLookup::CurrentCulture() const {
    std::shared_lock lock(_mutex);
    return _currentCulture;
}

int TextLookup::MergeCount() const {
    std::shared_lock lock(_mutex);
    return _mergeCount;
}

std::string TextLookup::TableCultureFor(std::string_view culture) const {
    const std::string canonical = CanonicalCultureName(culture);
    std::shared_lock lock(_mutex);
    return TableCultureForLocked(canonical);
}

std::string TextLookup::TableCultureForLocked(std::string_view culture) const {
    if (!culture.empty() && _tables.count(culture) != 0) {
        return std::string(culture);
    }
    const std::string parent = ParentCulture(culture);
    if (!parent.empty() && _tables.count(parent) != 0) {
        return parent;
    }
    return std::string(NeutralCulture);
}

// Callers hold the exclusive lock.
const StringTable& TextLookup::MergedLocked(const std::string& culture, bool remake) const {
    auto it = _merged.find(culture);
    if (it != _merged.end() && !remake) {
        return it->second;
    }
    StringTable merged;
    if (auto neutral = _tables.find(NeutralCulture); neutral != _tables.end()) {
        merged = neutral->second;
    }
    const std::string own = TableCultureForLocked(culture);
    if (!own.empty()) {
        for (const auto& [key, text] : _tables.find(own)->second) {
            merged.insert_or_assign(key, text);
        }
    }
    ++_mergeCount;
    return _merged.insert_or_assign(culture, std::move(merged)).first->second;
}

std::optional<std::string> TextLookup::Find(std::string_view key) const {
    // Merged tables are made on demand, so a look-up may write the cache.
    std::unique_lock lock(_mutex);
    if (_tables.empty()) {
        return std::nullopt;
    }
    if (auto text = Usable(MergedLocked(_currentCulture, false), key)) {
        return text;
    }
    // Making the current table again cannot find more: tables only change
    // through RegisterTable, which drops every merged table.
    if (auto text = Usable(MergedLocked(_startCulture, false), key)) {
        return text;
    }
    return std::string(key);
}

std::string TextLookup::Get(std::string_view key, std::string_view fallback) const {
    auto text = Find(key);
    return text ? *text : std::string(fallback);
}

} // namespace velquist::i18n
