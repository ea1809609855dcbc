#pragma once
// Serves the string tables to qsTrId()/qtTrId(): the id is the key.
#include <QTranslator>

#include "velquist/core/i18n/TextLookup.h"

namespace velquist::i18n {

class StringTableTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit StringTableTranslator(const TextLookup& lookup, QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const TextLookup& _lookup;
};

} // namespace velquist::i18n
