#pragma once
// The localisation facility of the app: puts the built-in string tables into
// the look-up, serves them to qsTrId() and switches the culture of every view.
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

class QQmlEngine;
class QTranslator;

namespace velquist::i18n {

class TextLookup;
class StringTableTranslator;

class Localizer {
public:
    // The tables the look-up carries but never consults.
    static bool IsCarriedOnly(const std::string& culture) { return culture == "ru-RS" || culture == "tu"; }

    explicit Localizer(TextLookup& lookup);
    ~Localizer();
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // The installed facility, or nullptr.
    static Localizer* Current();

    // Registers the tables compiled into the program (resource folder ":/i18n").
    void RegisterBuiltInTables();

    // Registers with the start culture. The formatting culture stays the
    // system's until the user picks a language.
    void Register(const std::string& startCulture);

    // Installs the translator that serves qsTrId() in the views, and Qt's own
    // catalogues for the current culture, and makes this the current facility.
    // Called again, it puts them in front again (each installed once).
    void Install();

    // Engines whose bound texts follow a culture switch.
    void AttachEngine(QQmlEngine& engine);

    // Switches the look-up, Qt's own texts (once installed) and the formatting
    // culture and re-evaluates every bound text; the culture already current
    // changes nothing (false). The name may come in any letter case ("zh-cn").
    bool SetCulture(const std::string& name);

    TextLookup& Lookup() const { return _lookup; }

private:
    // Puts in the catalogues of Qt's own texts (qtbase, qtdeclarative) for
    // the culture whose table the look-up uses, in place of the previous ones.
    void InstallQtCatalogues();

    TextLookup& _lookup;
    std::unique_ptr<StringTableTranslator> _translator;
    // Qt's texts: the dialog buttons, the file dialog's labels.
    std::vector<std::unique_ptr<QTranslator>> _qtCatalogues;
    std::vector<QPointer<QQmlEngine>> _engines;
};

} // namespace velquist::i18n
