#pragma once
// Puts the built-in string tables into the look-up and bridges it to the views.
#include <memory>
#include <string>

#include <QString>

class QQmlEngine;

namespace velquist::i18n {

class TextLookup;
class StringTableTranslator;

class Localizer {
public:
    explicit Localizer(TextLookup& lookup);
    ~Localizer();
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // Registers the tables compiled into the program (resource folder ":/i18n").
    void RegisterBuiltInTables();

    // Installs the translator that serves qsTrId() in the views.
    void Install();

    // Switches the look-up culture and re-evaluates every bound text of engine.
    void SetCulture(const std::string& culture, QQmlEngine* engine);

private:
    TextLookup& _lookup;
    std::unique_ptr<StringTableTranslator> _translator;
};

} // namespace velquist::i18n
