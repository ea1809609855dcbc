#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The USB network adapter page; a container singleton, built the first time its entry is shown.
class NetworkAdapterView final : public PageView {
public:
    explicit NetworkAdapterView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("Dashboard.Category.NetworkAdapter"), QStringLiteral("NetworkAdapterView")) {}
};

} // namespace velquist::views
