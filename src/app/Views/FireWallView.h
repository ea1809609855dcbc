#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The firewall page; a container singleton, built the first time its entry is shown.
class FireWallView final : public PageView {
public:
    explicit FireWallView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("FireWall.Title"), QStringLiteral("FireWallView")) {}
};

} // namespace velquist::views
