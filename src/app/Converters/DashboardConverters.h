#pragma once
// The dashboard's presentation rules for QML: status colour and tip, battery
// status text and byte counts. The texts take the language revision so that a
// binding over them follows a language switch.
#include <cstdint>

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velquist::converters {

// A value that is not a status of the right type gives the transparent colour.
QColor RequirementsStatusBrush(const QVariant& status);
// A value that is not a status of the right type counts as "does not meet".
QString RequirementsTip(const QVariant& status, const QVariant& parameter);
// A value that is no unsigned 16-bit code gives "-".
QString BatteryStatusToText(const QVariant& code);
// A flag gives the installed or not-installed text; any other value "".
QString IsInstalledToStatus(const QVariant& value);
// An unsigned 64-bit byte count in human units; any other value comes back unchanged.
QVariant SizeToText(const QVariant& value);

class DashboardConverters : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Converters)
    QML_SINGLETON
public:
    using QObject::QObject;
    static DashboardConverters* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QColor statusColor(int status) const;
    Q_INVOKABLE QString statusTip(int status, const QString& parameter, int revision) const;
    Q_INVOKABLE QString batteryStatusText(int code, int revision) const;
    Q_INVOKABLE QString size(quint64 bytes, int revision) const;
    Q_INVOKABLE QString installedStatus(const QVariant& installed, int revision) const;
};

} // namespace velquist::converters
