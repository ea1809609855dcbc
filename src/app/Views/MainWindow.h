#pragma once
#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

class QQmlEngine;

namespace velquist::logging {
class Logger;
}
namespace velquist::viewmodels {
class AboutWindowViewModel;
class MainWindowViewModel;
} // namespace velquist::viewmodels

namespace velquist::views {

class AboutWindow;
class MainView;

// The program's only long-lived window. Its content host MainContent holds the
// main view. It opens a new About window for every "AboutWindow" message.
class MainWindow : public QObject {
    Q_OBJECT
public:
    static constexpr const char* AboutWindowToken = "AboutWindow";

    explicit MainWindow(QQmlEngine& engine, QObject* parent = nullptr);
    ~MainWindow() override;

    QQuickWindow* Window() const { return _window; }
    QQuickItem* MainContent() const;

    void SetDataContext(viewmodels::MainWindowViewModel* viewModel);
    // Puts view into MainContent and keeps the About windows' view model.
    void SetContent(MainView& view, std::shared_ptr<viewmodels::AboutWindowViewModel> aboutWindowViewModel);

    // Shows the window centred on its screen, its frame inside the screen's
    // available area (smaller than its start size where it must be).
    void Show();

    // Opens a new About window, modal to this one; returns without waiting.
    AboutWindow* OpenAboutWindow(QObject* recipient, const QString& message);

signals:
    void aboutWindowOpened(velquist::views::AboutWindow* window);

private:
    QQmlEngine& _engine;
    QPointer<QQuickWindow> _window;
    std::shared_ptr<viewmodels::AboutWindowViewModel> _aboutWindowViewModel;
    std::shared_ptr<logging::Logger> _logger;
};

} // namespace velquist::views
