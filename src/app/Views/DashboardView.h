#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/DashboardViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The dashboard page; a container singleton, built the first time its entry is shown.
class DashboardView final : public PageView {
public:
    DashboardView(QQmlEngine& engine, std::shared_ptr<viewmodels::DashboardViewModel> vm)
        : PageView(engine, QStringLiteral("MainView.Dashboard"), QStringLiteral("DashboardView"),
                   QStringLiteral("DashboardView.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~DashboardView() override { delete Item(); }

private:
    std::shared_ptr<viewmodels::DashboardViewModel> _vm;
};

} // namespace velquist::views
