#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/NetworkAdapterViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The USB network adapter page; a container singleton, built the first time its entry is shown.
class NetworkAdapterView final : public PageView {
public:
    NetworkAdapterView(QQmlEngine& engine, std::shared_ptr<viewmodels::NetworkAdapterViewModel> vm)
        : PageView(engine, QStringLiteral("Dashboard.Category.NetworkAdapter"), QStringLiteral("NetworkAdapterView"),
                   QStringLiteral("NetworkAdapterView.qml"),
                   {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~NetworkAdapterView() override { delete Item(); }

    viewmodels::NetworkAdapterViewModel* ViewModel() const { return _vm.get(); }

private:
    std::shared_ptr<viewmodels::NetworkAdapterViewModel> _vm;
};

} // namespace velquist::views
