#pragma once
// The views' side of the string tables beside qsTrId(): the composite
// formatter and a language revision that bindings over C++ texts depend on,
// so they follow a language switch as qsTrId() bindings do.
#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "velquist/core/i18n/CompositeFormat.h"

class QJSEngine;
class QQmlEngine;

namespace velquist::i18n {

// A value of a view as an argument of the formatter.
FormatArgument ToFormatArgument(const QVariant& value);

// Formats with the current formatting culture's separators.
QString FormatText(const QString& format, const QVariantList& arguments);

// The locale of the culture the texts are shown in (the string tables'
// current culture), for numbers that the user both reads and types.
QLocale UiLocale();

class Localization : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ Revision NOTIFY revisionChanged FINAL)
public:
    static Localization* Instance();
    static Localization* create(QQmlEngine*, QJSEngine*);

    int Revision() const { return _revision; }
    void BumpRevision();

    // Formats a text once with arguments ("Downloading {1:F2}%", [null, 12.5]).
    Q_INVOKABLE QString format(const QString& text, const QVariantList& arguments = {}) const;
    // The text of key formatted once with arguments; pass `revision` so the
    // binding is evaluated again when the language changes.
    Q_INVOKABLE QString text(const QString& key, const QVariantList& arguments, int revision) const;

signals:
    void revisionChanged();

private:
    Localization() = default;
    int _revision = 0;
};

} // namespace velquist::i18n
