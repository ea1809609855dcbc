#include "Converters/DashboardConverters.h"

#include <exception>
#include <limits>
#include <optional>
#include <string>

#include <QQmlEngine>

#include "velquist/core/Services/RequirementsRating.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/core/Utils/Extensions.h"
#include "velquist/core/Utils/StatusText.h"

namespace velquist::converters {
namespace {

// Only a value of the status type is a status; a plain integer is not.
std::optional<int> StatusOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<services::RequirementsStatus>()) {
        return static_cast<int>(value.value<services::RequirementsStatus>());
    }
    return std::nullopt;
}

// The views pass the view model's status properties, which hold statuses.
QVariant AsStatus(int status) { return QVariant::fromValue(static_cast<services::RequirementsStatus>(status)); }

} // namespace

QColor RequirementsStatusBrush(const QVariant& status) {
    const auto code = StatusOf(status);
    const auto text = code ? utils::RequirementsStatusColor(*code) : std::nullopt;
    if (!text) {
        return QColor(Qt::transparent);
    }
    QColor color(QString::fromStdString(*text));
    return color.isValid() ? color : QColor(Qt::transparent);
}

QString RequirementsTip(const QVariant& status, const QVariant& parameter) {
    try {
        const std::string p =
            parameter.metaType() == QMetaType::fromType<QString>() ? parameter.toString().toStdString() : std::string();
        return QString::fromStdString(utils::RequirementsStatusTip(StatusOf(status).value_or(2), p));
    } catch (const std::exception&) {
        return QStringLiteral("DoesNotMeetRequirements");
    }
}

QString BatteryStatusToText(const QVariant& code) {
    if (code.metaType() != QMetaType::fromType<quint16>()) {
        return QStringLiteral("-");
    }
    // The look-up answers a key it has no text for with the key itself.
    const std::string key = "Dashboard.Field.Battery.Status" + std::to_string(code.value<quint16>());
    const std::string text = utils::BatteryStatusText(code.value<quint16>());
    return text == key ? QStringLiteral("-") : QString::fromStdString(text);
}

QString IsInstalledToStatus(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return QString();
    }
    const auto& lookup = i18n::TextLookup::Default();
    return QString::fromStdString(value.toBool() ? lookup.Get("RuntimeLibrary.Installed", "Installed")
                                                 : lookup.Get("RuntimeLibrary.NotInstalled", "Not installed"));
}

QVariant SizeToText(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<quint64>()) {
        return value;
    }
    return QString::fromStdString(utils::Extensions::BytesToHuman(value.value<quint64>(), 2));
}

DashboardConverters* DashboardConverters::create(QQmlEngine*, QJSEngine*) {
    auto* converters = new DashboardConverters;
    QQmlEngine::setObjectOwnership(converters, QQmlEngine::JavaScriptOwnership);
    return converters;
}

QColor DashboardConverters::statusColor(int status) const { return RequirementsStatusBrush(AsStatus(status)); }

QString DashboardConverters::statusTip(int status, const QString& parameter, int) const {
    return RequirementsTip(AsStatus(status), QVariant::fromValue(parameter));
}

QString DashboardConverters::batteryStatusText(int code, int) const {
    if (code < 0 || code > std::numeric_limits<quint16>::max()) {
        return QStringLiteral("-");
    }
    return BatteryStatusToText(QVariant::fromValue(static_cast<quint16>(code)));
}

QString DashboardConverters::size(quint64 bytes, int) const {
    return SizeToText(QVariant::fromValue(bytes)).toString();
}

QString DashboardConverters::installedStatus(const QVariant& installed, int) const {
    return IsInstalledToStatus(installed);
}

} // namespace velquist::converters
