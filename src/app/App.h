#pragma once
// The application object: builds the Qt application, sets up the theme and the
// string tables, fills the service container and shows the main window.
#include <filesystem>
#include <memory>
#include <string>

class QGuiApplication;
class QQmlEngine;

namespace velquist::i18n {
class Localizer;
}
namespace velquist::services {
class ServiceCollection;
class ServiceProvider;
} // namespace velquist::services

namespace velquist {

class App {
public:
    // The application's builder: the Qt application with the bundled typefaces
    // and Qt's own messages (warnings and worse) sent to standard error only.
    App(int& argc, char** argv);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Theme and string tables; the culture comes from the settings.
    void Initialize();
    // Builds the container, puts the main view into the main window and shows it.
    void OnFrameworkInitializationCompleted();
    // Runs the event loop until the main window has closed.
    int Run();

    // The container, once built.
    static services::ServiceProvider& Services();

    // The registrations, in order. Sets up logging first (row 1).
    static void ConfigureServices(services::ServiceCollection& services, QQmlEngine& engine,
                                  const std::filesystem::path& programFolder);

    // The culture that start-up takes from the settings: the saved or derived
    // language, or "en-US" when that is no culture name.
    static std::string StartupCulture();

    const std::string& Culture() const { return _culture; }
    QQmlEngine& Engine() const { return *_engine; }

private:
    std::unique_ptr<QGuiApplication> _application;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<i18n::Localizer> _localizer;
    std::unique_ptr<services::ServiceProvider> _services;
    std::string _culture;
};

// Qt's own messages below Warning are dropped; the rest go to standard error,
// never to the log file.
void InstallQtMessageFilter();

} // namespace velquist
