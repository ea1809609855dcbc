#include "MessageBox/MessageBoxModels.h"

#include "velquist/platform/Errors.h"

namespace velquist::messagebox {

MessageBoxViewModel::MessageBoxViewModel(QString title, QString message, MessageBoxIcon icon,
                                         QList<MessageBoxButtonModel*> buttons, QObject* parent)
    : QObject(parent), _title(std::move(title)), _message(std::move(message)), _icon(icon),
      _buttons(std::move(buttons)) {
    for (auto* button : _buttons) {
        button->setParent(this);
    }
}

QQmlListProperty<MessageBoxButtonModel> MessageBoxViewModel::ButtonList() {
    using List = QQmlListProperty<MessageBoxButtonModel>;
    return List(
        this, &_buttons, [](List* list) { return static_cast<QList<MessageBoxButtonModel*>*>(list->data)->size(); },
        [](List* list, qsizetype index) { return static_cast<QList<MessageBoxButtonModel*>*>(list->data)->at(index); });
}

void MessageBoxViewModel::Answer(int result) {
    if (_answered) {
        return;
    }
    _answered = true;
    const bool known =
        result >= static_cast<int>(MessageBoxResult::None) && result <= static_cast<int>(MessageBoxResult::No);
    emit Answered(known ? static_cast<MessageBoxResult>(result) : MessageBoxResult::None);
}

QString MessageBoxIconToGlyphConverter::GlyphKey(const QVariant& value) {
    bool ok = false;
    const int icon = value.toInt(&ok);
    if (ok && icon == static_cast<int>(MessageBoxIcon::Error)) {
        return QStringLiteral("uploadError");
    }
    if (ok && icon == static_cast<int>(MessageBoxIcon::Question)) {
        return QStringLiteral("helpCircle");
    }
    return QStringLiteral("infoCircle");
}

QString MessageBoxIconToGlyphConverter::convert(const QVariant& value) const { return GlyphKey(value); }

QVariant MessageBoxIconToGlyphConverter::ConvertBack(const QVariant&) {
    throw platform::InvalidOperationError("MessageBoxIconToGlyphConverter converts one way only.");
}

} // namespace velquist::messagebox
