#include "i18n/Localizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QQmlEngine>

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
} // namespace

Localizer::Localizer(TextLookup& lookup) : _lookup(lookup) {}

Localizer::~Localizer() {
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
    QCoreApplication::installTranslator(_translator.get());
    s_current = this;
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
    Localization::Instance()->BumpRevision();
    for (const auto& engine : _engines) {
        if (engine) {
            engine->retranslate();
        }
    }
    return true;
}

} // namespace velquist::i18n
