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

// A culture name spelled as a culture object spells it, whatever the case it
// came in: the language in lower case, a four-letter script in title case, a
// two-letter region in upper case ("PL" -> "pl", "zh-cn" -> "zh-CN",
// "ZH-HANT-tw" -> "zh-Hant-TW"). Other subtags are lower-cased; the text is
// not checked to be a culture name.
std::string CanonicalCultureName(std::string_view name);

// The culture that a regional culture falls back to ("pt-BR" -> "pt"); empty
// for a culture without a parent ("pt").
std::string ParentCulture(std::string_view culture);

// The tables and the current culture. Every look-up goes through the merged
// table of a culture: the culture's own table (or its parent's, or the neutral
// one) laid over the neutral table.
class TextLookup {
public:
    // The neutral table (English) registers under this name.
    static constexpr std::string_view NeutralCulture = "";

    // The process-wide instance the views and the code use.
    static TextLookup& Default();

    // Adds or replaces the table of a culture ("de-DE"; NeutralCulture for
    // English). Drops the merged tables made so far.
    void RegisterTable(std::string culture, StringTable table);

    // Keeps a table that the look-up never consults ("ru-RS", "tu").
    void CarryTable(std::string culture, StringTable table);
    const StringTable* CarriedTable(std::string_view culture) const;

    // Marks the tables as registered with their start culture, which becomes
    // the current one and stays the start culture for the rest of the process.
    void Register(std::string startCulture);
    bool IsRegistered() const;
    // Whether any look-up table is in; before that every look-up gives nothing.
    bool HasTables() const;
    std::string StartCulture() const;

    // Culture names are taken in any letter case (see CanonicalCultureName).

    // Switches the current culture and makes its merged table anew. Setting
    // the culture that is already current does nothing and returns false.
    bool SetCurrentCulture(std::string culture);
    std::string CurrentCulture() const;

    // The text of a key: the current culture's merged table, that table made
    // again, the start culture's merged table, else the key itself. Blank
    // texts count as missing. Nothing while no table is registered: the caller
    // then uses its own fallback.
    std::optional<std::string> Find(std::string_view key) const;

    // Find, with the caller's fallback while no table is registered.
    std::string Get(std::string_view key, std::string_view fallback) const;

    // The culture whose own table serves culture (itself, its parent, or
    // NeutralCulture).
    std::string TableCultureFor(std::string_view culture) const;

    // How often merged tables were made (tests watch the "same culture" rule).
    int MergeCount() const;

private:
    const StringTable& MergedLocked(const std::string& culture, bool remake) const;
    std::string TableCultureForLocked(std::string_view culture) const;

    mutable std::shared_mutex _mutex;
    std::map<std::string, StringTable, std::less<>> _tables;
    std::map<std::string, StringTable, std::less<>> _carried;
    mutable std::map<std::string, StringTable, std::less<>> _merged;
    mutable int _mergeCount = 0;
    bool _registered = false;
    std::string _startCulture = "en-US";
    std::string _currentCulture = "en-US";
};

} // namespace velquist::i18n
