#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/YellowPointViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The yellow-point page of the staff tools; a container singleton, built the
// first time its entry is shown. Its title is a fixed text, not a key.
class YellowPointView final : public PageView {
public:
    YellowPointView(QQmlEngine& engine, std::shared_ptr<viewmodels::YellowPointViewModel> vm)
        : PageView(engine, QStringLiteral("黄点检测"), QStringLiteral("YellowPointView"),
                   QStringLiteral("YellowPointView.qml"),
                   {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~YellowPointView() override { delete Item(); }

private:
    std::shared_ptr<viewmodels::YellowPointViewModel> _vm;
};

} // namespace velquist::views
