#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The yellow-point page of the staff tools; a container singleton, built the
// first time its entry is shown. Its title is a fixed text, not a key.
class YellowPointView final : public PageView {
public:
    explicit YellowPointView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("黄点检测"), QStringLiteral("YellowPointView")) {}
};

} // namespace velquist::views
