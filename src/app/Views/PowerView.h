#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/PowerViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The power page; a container singleton, built the first time its entry is shown.
class PowerView final : public PageView {
public:
    PowerView(QQmlEngine& engine, std::shared_ptr<viewmodels::PowerViewModel> vm)
        : PageView(engine, QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"), QStringLiteral("PowerView"),
                   QStringLiteral("PowerView.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~PowerView() override { delete Item(); }

    viewmodels::PowerViewModel* ViewModel() const { return _vm.get(); }

private:
    std::shared_ptr<viewmodels::PowerViewModel> _vm;
};

} // namespace velquist::views
