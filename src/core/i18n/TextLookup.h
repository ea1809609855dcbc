#pragma once
// Keyed string tables and the look-up rules shared by the whole program.
// Qt-free; the app feeds the tables in and bridges them to the views.
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace velquist::i18n {

// One culture's texts by key. Keys compare exactly (ordinal, case-sensitive).
using StringTable = std::map<std::string, std::string, std::less<>>;

// Parses a table from its JSON form: one object whose members are key/text
// pairs. Throws platform::ArgumentError when the text is not such an object.
StringTable ParseStringTable(std::string_view json);

class TextLookup {
public:
    // The neutral table (English) registers under this name.
    static constexpr std::string_view NeutralCulture = "";

    // The process-wide instance the views and the code use.
    static TextLookup& Default();

    // Adds or replaces the table of a culture ("de-DE"; NeutralCulture for English).
    void RegisterTable(std::string culture, StringTable table);

    void SetCurrentCulture(std::string culture);
    std::string CurrentCulture() const;

    bool HasTables() const;

    // The text of a key in the current culture's table, else in the neutral
    // table; a key found in neither, or whose text is blank, gives the key
    // itself. Nothing while no table is registered: the caller then uses its
    // own fallback.
    std::optional<std::string> Find(std::string_view key) const;

    // Find, with the caller's fallback while no table is registered.
    std::string Get(std::string_view key, std::string_view fallback) const;

private:
    const StringTable* TableOf(std::string_view culture) const;

    mutable std::shared_mutex _mutex;
    std::map<std::string, StringTable, std::less<>> _tables;
    std::string _currentCulture = "en-US";
};

} // namespace velquist::i18n
