#include "i18n/TextLookup.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <nlohmann/json.hpp>

#include "velquist/platform/Errors.h"

namespace velquist::i18n {

namespace {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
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

TextLookup& TextLookup::Default() {
    static TextLookup instance;
    return instance;
}

void TextLookup::RegisterTable(std::string culture, StringTable table) {
    std::unique_lock lock(_mutex);
    _tables.insert_or_assign(std::move(culture), std::move(table));
}

void TextLookup::SetCurrentCulture(std::string culture) {
    std::unique_lock lock(_mutex);
    _currentCulture = std::move(culture);
}

std::string TextLookup::CurrentCulture() const {
    std::shared_lock lock(_mutex);
    return _currentCulture;
}

bool TextLookup::HasTables() const {
    std::shared_lock lock(_mutex);
    return !_tables.empty();
}

const StringTable* TextLookup::TableOf(std::string_view culture) const {
    auto it = _tables.find(culture);
    return it == _tables.end() ? nullptr : &it->second;
}

std::optional<std::string> TextLookup::Find(std::string_view key) const {
    std::shared_lock lock(_mutex);
    if (_tables.empty()) {
        return std::nullopt;
    }
    for (const StringTable* table : {TableOf(_currentCulture), TableOf(NeutralCulture)}) {
        if (table == nullptr) {
            continue;
        }
        auto it = table->find(key);
        if (it != table->end() && !IsBlank(it->second)) {
            return it->second;
        }
    }
    return std::string(key);
}

std::string TextLookup::Get(std::string_view key, std::string_view fallback) const {
    auto text = Find(key);
    return text ? *text : std::string(fallback);
}

} // namespace velquist::i18n
