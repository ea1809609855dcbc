#include "Views/MainView.h"

#include <QQmlEngine>

#include "ViewModels/MainViewModel.h"
#include "Views/QmlLoading.h"
#include "velquist/platform/Errors.h"

namespace velquist::views {

MainView::MainView(QQmlEngine& engine) : _engine(engine) {}

MainView::~MainView() { delete _item.data(); }

void MainView::SetDataContext(std::shared_ptr<viewmodels::MainViewModel> viewModel) {
    if (!viewModel) {
        throw platform::ArgumentError("viewModel");
    }
    if (_item) {
        throw platform::InvalidOperationError("The main view already has its data context.");
    }
    _item = CreateViewAs<QQuickItem>(_engine, QStringLiteral("MainView.qml"),
                                     {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}});
    _viewModel = std::move(viewModel);
}

} // namespace velquist::views
