#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/SmartAppControlViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The Smart App Control page; a container singleton, built the first time its entry is shown.
class SmartAppControlView final : public PageView {
public:
    SmartAppControlView(QQmlEngine& engine, std::shared_ptr<viewmodels::SmartAppControlViewModel> vm)
        : PageView(engine, QStringLiteral("MainView.SmartAppControl"), QStringLiteral("SmartAppControlView"),
                   QStringLiteral("SmartAppControlView.qml"),
                   {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~SmartAppControlView() override { delete Item(); }

private:
    std::shared_ptr<viewmodels::SmartAppControlViewModel> _vm;
};

} // namespace velquist::views
