#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The dashboard page; a container singleton, built the first time its entry is shown.
class DashboardView final : public PageView {
public:
    explicit DashboardView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("MainView.Dashboard"), QStringLiteral("DashboardView")) {}
};

} // namespace velquist::views
