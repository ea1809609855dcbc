#include "i18n/Localizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlEngine>
#include <QTranslator>

#include "i18n/Localization.h"
#include "i18n/StringTableTranslator.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/core/Utils/Extensions.h"
#include "velquist/platform/Errors.h"

namespace velquist::i18n {

namespace {
// The neutral table is the English one.
constexpr auto NeutralTableName = "en-US";
Localizer* s_current = nullptr;

// The catalogues of Qt's own texts for the culture of a table; none for English.
std::vector<std::unique_ptr<QTranslator>> LoadQtCatalogues(const std::string& tableCulture) {
    std::vector<std::unique_ptr<QTranslator>> catalogues;
    if (tableCulture.empty()) {
        return catalogues; // English: Qt's texts as they are
    }
    const QLocale locale(QString::fromStdString(tableCulture));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const auto* name : {"qtbase", "qtdeclarative"}) {
        auto catalogue = std::make_unique<QTranslator>();
        if (catalogue->load(locale, QString::fromLatin1(name), QStringLiteral("_"), folder)) {
            catalogues.push_back(std::move(catalogue));
        }
    }
    return catalogues;
}
} // namespace

Localizer::Localizer(TextLookup& lookup) : _lookup(lookup) {}

Localizer::~Localizer() {
    for (const auto& catalogue : _qtCatalogues) {
        QCoreApplication::removeTranslator(catalogue.get());
    }
    if (_translator) {
        QCoreApplication::removeTranslator(_translator.get());
    }
    if (s_current == this) {
        s_current = nullptr;
    }
}

Localizer* Localizer::Current() { return s_current; }

void Localizer::RegisterBuiltInTables() {
    const QDir folder(QStringLiteral(":/i18n"));
    const auto files = folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            throw platform::InvalidOperationError("Cannot read string table " + info.filePath().toStdString());
        }
        const QByteArray json = file.readAll();
        std::string culture = info.completeBaseName().toStdString();
        StringTable table = ParseStringTable(std::string_view(json.constData(), json.size()));
        if (IsCarriedOnly(culture)) {
            _lookup.CarryTable(std::move(culture), std::move(table));
            continue;
        }
        if (culture == NeutralTableName) {
            culture = std::string(TextLookup::NeutralCulture);
        }
        _lookup.RegisterTable(std::move(culture), std::move(table));
    }
}

void Localizer::Register(const std::string& startCulture) { _lookup.Register(startCulture); }

void Localizer::Install() {
    if (!_translator) {
        _translator = std::make_unique<StringTableTranslator>(_lookup);
    }
    // Qt lists a translator once for every install (one removal takes out all of
    // them): taken out first, it stays listed once however often Install runs.
    QCoreApplication::removeTranslator(_translator.get());
    QCoreApplication::installTranslator(_translator.get());
    s_current = this;
    InstallQtCatalogues();
}

void Localizer::InstallQtCatalogues() {
    for (const auto& catalogue : _qtCatalogues) {
        QCoreApplication::removeTranslator(catalogue.get());
    }
    // Qt's texts in the language of the tables the look-up uses, so a culture
    // served by the English table ("ru-RS") keeps Qt's English as well.
    _qtCatalogues = LoadQtCatalogues(_lookup.TableCultureFor(_lookup.CurrentCulture()));
    for (const auto& catalogue : _qtCatalogues) {
        QCoreApplication::installTranslator(catalogue.get());
    }
}

void Localizer::AttachEngine(QQmlEngine& engine) {
    for (const auto& attached : _engines) {
        if (attached == &engine) {
            return;
        }
    }
    _engines.emplace_back(&engine);
}

bool Localizer::SetCulture(const std::string& name) {
    const std::string culture = CanonicalCultureName(name);
    if (!_lookup.SetCurrentCulture(culture)) {
        return false;
    }
    const QLocale locale(QString::fromStdString(culture));
    QLocale::setDefault(locale);
    utils::FormattingCulture::SetDecimalSeparator(locale.decimalPoint().toStdString());
    if (_translator && s_current == this) {
        InstallQtCatalogues();
    }
    Localization::Instance()->BumpRevision();
    for (const auto& engine : _engines) {
        if (engine) {
            engine->retranslate();
        }
    }
    return true;
}

} // namespace velquist::i18n
