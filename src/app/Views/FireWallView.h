#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/FireWallViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The firewall page; a container singleton, built the first time its entry is shown.
class FireWallView final : public PageView {
public:
    FireWallView(QQmlEngine& engine, std::shared_ptr<viewmodels::FireWallViewModel> vm)
        : PageView(engine, QStringLiteral("FireWall.Title"), QStringLiteral("FireWallView"),
                   QStringLiteral("FireWallView.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~FireWallView() override { delete Item(); }

private:
    std::shared_ptr<viewmodels::FireWallViewModel> _vm;
};

} // namespace velquist::views
