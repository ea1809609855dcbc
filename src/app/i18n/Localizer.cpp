#include "i18n/Localizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

#include "i18n/StringTableTranslator.h"
#include "i18n/TextLookup.h"
#include "velquist/platform/Errors.h"

namespace velquist::i18n {

namespace {
// The neutral table is the English one.
constexpr auto NeutralTableName = "en-US";
} // namespace

Localizer::Localizer(TextLookup& lookup) : _lookup(lookup) {}

Localizer::~Localizer() {
    if (_translator) {
        QCoreApplication::removeTranslator(_translator.get());
    }
}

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
        if (culture == NeutralTableName) {
            culture = std::string(TextLookup::NeutralCulture);
        }
        _lookup.RegisterTable(std::move(culture), ParseStringTable(std::string_view(json.constData(), json.size())));
    }
}

void Localizer::Install() {
    if (!_translator) {
        _translator = std::make_unique<StringTableTranslator>(_lookup);
    }
    QCoreApplication::installTranslator(_translator.get());
}

void Localizer::SetCulture(const std::string& culture, QQmlEngine* engine) {
    _lookup.SetCurrentCulture(culture);
    if (engine != nullptr) {
        engine->retranslate();
    }
}

} // namespace velquist::i18n
