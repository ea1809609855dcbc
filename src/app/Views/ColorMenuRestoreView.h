#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/ColorMenuRestoreViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The colour-menu restore page of the staff tools; a container singleton,
// built the first time its entry is shown.
class ColorMenuRestoreView final : public PageView {
public:
    ColorMenuRestoreView(QQmlEngine& engine, std::shared_ptr<viewmodels::ColorMenuRestoreViewModel> vm)
        : PageView(engine, QStringLiteral("ColorMenuRestore.Title"), QStringLiteral("ColorMenuRestoreView"),
                   QStringLiteral("ColorMenuRestoreView.qml"),
                   {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~ColorMenuRestoreView() override { delete Item(); }

private:
    std::shared_ptr<viewmodels::ColorMenuRestoreViewModel> _vm;
};

} // namespace velquist::views
