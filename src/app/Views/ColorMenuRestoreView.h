#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The colour-menu restore page of the staff tools; a container singleton,
// built the first time its entry is shown.
class ColorMenuRestoreView final : public PageView {
public:
    explicit ColorMenuRestoreView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("ColorMenuRestore.Title"), QStringLiteral("ColorMenuRestoreView")) {}
};

} // namespace velquist::views
