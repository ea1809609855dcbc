#pragma once
#include <memory>

#include <QVariant>

#include "ViewModels/VideoDriverViewModel.h"
#include "Views/PageView.h"

namespace velquist::views {

// The graphics-driver page; a container singleton, built the first time its entry is shown.
class VideoDriverView final : public PageView {
public:
    VideoDriverView(QQmlEngine& engine, std::shared_ptr<viewmodels::VideoDriverViewModel> vm)
        : PageView(engine, QStringLiteral("RuntimeEnvironmentAssistant.GraphicsDriver"),
                   QStringLiteral("VideoDriverView"), QStringLiteral("VideoDriverView.qml"),
                   {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}}),
          _vm(std::move(vm)) {}
    // The page goes before its view model, so no binding sees it gone.
    ~VideoDriverView() override { delete Item(); }

    viewmodels::VideoDriverViewModel* ViewModel() const { return _vm.get(); }

private:
    std::shared_ptr<viewmodels::VideoDriverViewModel> _vm;
};

} // namespace velquist::views
