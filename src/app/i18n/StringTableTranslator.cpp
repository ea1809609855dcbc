#include "i18n/StringTableTranslator.h"

#include "velquist/core/i18n/CompositeFormat.h"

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
    // key without text. A bound text passes once through the formatter, so
    // "{{1:F2}}" reaches the view as the format "{1:F2}".
    auto text = _lookup.Find(sourceText);
    return text ? QString::fromStdString(FormatWithoutArguments(*text)) : QString();
}

} // namespace velquist::i18n
