#include "i18n/Localization.h"

#include <QDateTime>
#include <QLocale>
#include <QQmlEngine>

#include "velquist/core/i18n/TextLookup.h"

namespace velquist::i18n {

FormatArgument ToFormatArgument(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return std::monostate{};
    }
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return static_cast<std::uint64_t>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime when = value.toDateTime().toLocalTime();
        const QDate date = when.date();
        const QTime time = when.time();
        return DateTime{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
    }
    default:
        return value.toString().toStdString();
    }
}

QString FormatText(const QString& format, const QVariantList& arguments) {
    std::vector<FormatArgument> converted;
    converted.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QVariant& argument : arguments) {
        converted.push_back(ToFormatArgument(argument));
    }
    const QLocale locale;
    const NumberFormat numbers{QString(locale.decimalPoint()).toStdString(),
                               QString(locale.groupSeparator()).toStdString()};
    return QString::fromStdString(CompositeFormat(format.toStdString(), converted, numbers));
}

QLocale UiLocale() { return QLocale(QString::fromStdString(TextLookup::Default().CurrentCulture())); }

Localization* Localization::Instance() {
    static Localization* instance = [] {
        auto* created = new Localization();
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
        return created;
    }();
    return instance;
}

Localization* Localization::create(QQmlEngine*, QJSEngine*) { return Instance(); }

void Localization::BumpRevision() {
    ++_revision;
    emit revisionChanged();
}

QString Localization::format(const QString& text, const QVariantList& arguments) const {
    return FormatText(text, arguments);
}

QString Localization::text(const QString& key, const QVariantList& arguments, int) const {
    const std::string raw = TextLookup::Default().Get(key.toStdString(), key.toStdString());
    return FormatText(QString::fromStdString(raw), arguments);
}

} // namespace velquist::i18n
