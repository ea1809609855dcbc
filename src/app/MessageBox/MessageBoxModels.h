#pragma once
#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "MessageBox/MessageBoxTypes.h"

namespace velquist::messagebox {

// One button of a box: Enter presses the default one, Escape the cancel one.
class MessageBoxButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the message box service.")
    Q_PROPERTY(QString Text READ Text CONSTANT FINAL)
    Q_PROPERTY(int Result READ ResultValue CONSTANT FINAL)
    Q_PROPERTY(bool IsDefault READ IsDefault CONSTANT FINAL)
    Q_PROPERTY(bool IsCancel READ IsCancel CONSTANT FINAL)
public:
    MessageBoxButtonModel(QString text, MessageBoxResult result, bool isDefault = false, bool isCancel = false,
                          QObject* parent = nullptr)
        : QObject(parent), _text(std::move(text)), _result(result), _isDefault(isDefault), _isCancel(isCancel) {}

    QString Text() const { return _text; }
    MessageBoxResult Result() const { return _result; }
    int ResultValue() const { return static_cast<int>(_result); }
    bool IsDefault() const { return _isDefault; }
    bool IsCancel() const { return _isCancel; }

private:
    QString _text;
    MessageBoxResult _result;
    bool _isDefault;
    bool _isCancel;
};

// What one box shows; never changes after construction. It owns its buttons.
class MessageBoxViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the message box service.")
    Q_PROPERTY(QString Title READ Title CONSTANT FINAL)
    Q_PROPERTY(QString Message READ Message CONSTANT FINAL)
    Q_PROPERTY(int Icon READ IconValue CONSTANT FINAL)
    Q_PROPERTY(QQmlListProperty<velquist::messagebox::MessageBoxButtonModel> Buttons READ ButtonList CONSTANT FINAL)
public:
    MessageBoxViewModel(QString title, QString message, MessageBoxIcon icon, QList<MessageBoxButtonModel*> buttons,
                        QObject* parent = nullptr);

    QString Title() const { return _title; }
    QString Message() const { return _message; }
    MessageBoxIcon Icon() const { return _icon; }
    int IconValue() const { return static_cast<int>(_icon); }
    const QList<MessageBoxButtonModel*>& Buttons() const { return _buttons; }
    // The buttons as the view reads them (read-only).
    QQmlListProperty<MessageBoxButtonModel> ButtonList();

    // The window reports how it closed: a button's result, or None. Only the
    // first report counts.
    Q_INVOKABLE void Answer(int result);
    bool IsAnswered() const { return _answered; }

signals:
    void Answered(velquist::messagebox::MessageBoxResult result);

private:
    bool _answered = false;
    QString _title;
    QString _message;
    MessageBoxIcon _icon;
    QList<MessageBoxButtonModel*> _buttons;
};

// The glyph of a box's icon, by its key in the icon set: the upload-error
// glyph for Error, the help circle for Question, the info circle otherwise.
class MessageBoxIconToGlyphConverter : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    static QString GlyphKey(const QVariant& value);
    // The key of the glyph in the icon set (Icons); the view takes the glyph,
    // and shows none when the set has no such key.
    Q_INVOKABLE QString convert(const QVariant& value) const;
    // Not supported: InvalidOperationError.
    static QVariant ConvertBack(const QVariant& value);
};

} // namespace velquist::messagebox
