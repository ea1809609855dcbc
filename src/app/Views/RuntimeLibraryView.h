#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The runtime-library page; a container singleton, built the first time its entry is shown.
class RuntimeLibraryView final : public PageView {
public:
    explicit RuntimeLibraryView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary"),
                   QStringLiteral("RuntimeLibraryView")) {}
};

} // namespace velquist::views
