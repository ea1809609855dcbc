#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The power page; a container singleton, built the first time its entry is shown.
class PowerView final : public PageView {
public:
    explicit PowerView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"), QStringLiteral("PowerView")) {}
};

} // namespace velquist::views
