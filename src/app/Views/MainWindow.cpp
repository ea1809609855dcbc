#include "Views/MainWindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQmlProperty>

#include "Events/Messenger.h"
#include "velquist/core/Services/Logging.h"
#include "Threading/CommandGuard.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/MainWindowViewModel.h"
#include "Views/AboutWindow.h"
#include "Views/MainView.h"
#include "Views/QmlLoading.h"
#include "Views/ScreenFit.h"
#include "velquist/platform/Errors.h"

namespace velquist::views {

MainWindow::MainWindow(QQmlEngine& engine, QObject* parent)
    : QObject(parent), _engine(engine), _logger(logging::GetLogger("MainWindow")) {
    _window = CreateViewAs<QQuickWindow>(engine, QStringLiteral("MainWindow.qml"));
    _window->setIcon(QIcon(QStringLiteral(":/Assets/Tools.png")));

    events::Messenger::Default().Register<QString, MainWindow>(
        this, QString::fromLatin1(AboutWindowToken), [](MainWindow* recipient, const QString& message) {
            threading::Guarded(recipient->_logger, "Opening the About window",
                               [&] { recipient->OpenAboutWindow(recipient, message); });
        });
}

MainWindow::~MainWindow() {
    events::Messenger::Default().UnregisterAll(this);
    // About windows are children of this object and go first.
    qDeleteAll(findChildren<AboutWindow*>(Qt::FindDirectChildrenOnly));
    delete _window.data();
}

QQuickItem* MainWindow::MainContent() const {
    return _window ? _window->findChild<QQuickItem*>(QStringLiteral("MainContent")) : nullptr;
}

void MainWindow::SetDataContext(viewmodels::MainWindowViewModel* viewModel) {
    _window->setProperty("dataContext", QVariant::fromValue(viewModel));
}

void MainWindow::SetContent(MainView& view, std::shared_ptr<viewmodels::AboutWindowViewModel> aboutWindowViewModel) {
    QQuickItem* host = MainContent();
    QQuickItem* item = view.Item();
    if (host == nullptr || item == nullptr) {
        throw platform::InvalidOperationError("The main view is not built or the window has no content host.");
    }
    item->setParentItem(host);
    QQmlProperty(item, QStringLiteral("anchors.fill")).write(QVariant::fromValue(host));
    _aboutWindowViewModel = std::move(aboutWindowViewModel);
}

void MainWindow::Show() { ScreenFit::Show(*_window); }

AboutWindow* MainWindow::OpenAboutWindow(QObject*, const QString&) {
    auto* about = new AboutWindow(_engine, _aboutWindowViewModel, _window, this);
    about->ShowDialog();
    emit aboutWindowOpened(about);
    return about;
}

} // namespace velquist::views
