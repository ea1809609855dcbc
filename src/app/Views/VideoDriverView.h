#pragma once
#include "Views/PageView.h"

namespace velquist::views {

// The graphics-driver page; a container singleton, built the first time its entry is shown.
class VideoDriverView final : public PageView {
public:
    explicit VideoDriverView(QQmlEngine& engine)
        : PageView(engine, QStringLiteral("RuntimeEnvironmentAssistant.GraphicsDriver"),
                   QStringLiteral("VideoDriverView")) {}
};

} // namespace velquist::views
