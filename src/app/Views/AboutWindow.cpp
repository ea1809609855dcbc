#include "Views/AboutWindow.h"

#include <QIcon>
#include <QQmlEngine>

#include "BuildInfo.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "Views/QmlLoading.h"
#include "velquist/platform/Errors.h"

namespace velquist::views {

AboutWindow::AboutWindow(QQmlEngine& engine, std::shared_ptr<viewmodels::AboutWindowViewModel> viewModel,
                         QWindow* owner, QObject* parent)
    : QObject(parent), _viewModel(std::move(viewModel)) {
    if (!_viewModel) {
        throw platform::ArgumentError("viewModel");
    }
    _window = CreateViewAs<QQuickWindow>(engine, QStringLiteral("AboutWindow.qml"),
                                         {{QStringLiteral("viewModel"), QVariant::fromValue(_viewModel.get())},
                                          {QStringLiteral("version"), QString::fromLatin1(BuildInfo::Version)}});
    _window->setIcon(QIcon(QStringLiteral(":/Assets/Tools.png")));
    _window->setTransientParent(owner);
    _window->setModality(Qt::ApplicationModal);
    _messageBox = std::make_shared<messagebox::MessageBoxService>(_window, owner);
    // The shared view model runs the update flow and shows its boxes over this window.
    _viewModel->AttachMessageBox(_messageBox);
    connect(_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            deleteLater();
        }
    });
}

AboutWindow::~AboutWindow() { delete _window.data(); }

void AboutWindow::ShowDialog() {
    if (QWindow* owner = _window->transientParent()) {
        const QRect frame = owner->frameGeometry();
        _window->setPosition(frame.center() - QPoint(_window->width() / 2, _window->height() / 2));
    }
    _window->show();
    _window->requestActivate();
}

} // namespace velquist::views
