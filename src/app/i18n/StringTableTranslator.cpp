#include "i18n/StringTableTranslator.h"

namespace velquist::i18n {

StringTableTranslator::StringTableTranslator(const TextLookup& lookup, QObject* parent)
    : QTranslator(parent), _lookup(lookup) {}

QString StringTableTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    // qsTrId() asks with an empty context; a text with a context is Qt's own
    // ("Open" of QPlatformTheme), which Qt's catalogues answer.
    if (sourceText == nullptr || *sourceText == '\0' || (context != nullptr && *context != '\0')) {
        return {};
    }
    // An empty answer makes Qt show the id itself, which is also the rule for a
    // key without text. A text bound without arguments is shown as the table
    // holds it: braces, doubled or not, stay as they are.
    auto text = _lookup.Find(sourceText);
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace velquist::i18n
