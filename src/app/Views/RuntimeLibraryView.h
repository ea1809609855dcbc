#pragma once
#include <memory>

#include <QVariant>

#include "Models/RuntimeItemGridModel.h"
#include "ViewModels/RuntimeLibraryViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The runtime-library page; a container singleton, built the first time its entry is shown.
// Its grid shows the view model's rows through a sortable table of its own.
class RuntimeLibraryView final : public PageView {
public:
    RuntimeLibraryView(QQmlEngine& engine, std::shared_ptr<viewmodels::RuntimeLibraryViewModel> vm)
        : RuntimeLibraryView(engine, vm, std::make_unique<models::RuntimeItemGridModel>(vm->Items())) {}
    // The page goes before its grid and view model, so no binding sees them gone.
    ~RuntimeLibraryView() override { delete Item(); }

    viewmodels::RuntimeLibraryViewModel* ViewModel() const { return _vm.get(); }
    models::RuntimeItemGridModel* Grid() const { return _grid.get(); }

private:
    RuntimeLibraryView(QQmlEngine& engine, std::shared_ptr<viewmodels::RuntimeLibraryViewModel> vm,
                       std::unique_ptr<models::RuntimeItemGridModel> grid)
        : PageView(engine, QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary"),
                   QStringLiteral("RuntimeLibraryView"), QStringLiteral("RuntimeLibraryView.qml"),
                   {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())},
                    {QStringLiteral("gridModel"), QVariant::fromValue(grid.get())}}),
          _vm(std::move(vm)), _grid(std::move(grid)) {}

    std::shared_ptr<viewmodels::RuntimeLibraryViewModel> _vm;
    std::unique_ptr<models::RuntimeItemGridModel> _grid;
};

} // namespace velquist::views
