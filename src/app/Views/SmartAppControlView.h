#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The Smart App Control page; a container singleton, built the first time its entry is shown.
class SmartAppControlView final : public PageView {
public:
    explicit SmartAppControlView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("MainView.SmartAppControl"), QStringLiteral("SmartAppControlView")) {}
};

} // namespace velquist::views
