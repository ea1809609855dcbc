#include "App.h"

#include <cstdio>

#include <QGuiApplication>
#include <QQmlEngine>

#include "BuildInfo.h"
#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "Notifications/NotificationManager.h"
#include "velquist/core/Services/ColorMenuRestoreService.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Services/HttpClient.h"
#include "Services/LoggerFactory.h"
#include "velquist/core/Services/Logging.h"
#include "Services/NavigationService.h"
#include "Services/PageDownload.h"
#include "velquist/core/Services/Preferences.h"
#include "Services/ServiceProvider.h"
#include "Services/UpdateService.h"
#include "Themes/Fonts.h"
#include "Themes/Theme.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/ColorMenuRestoreViewModel.h"
#include "ViewModels/DashboardViewModel.h"
#include "ViewModels/FireWallViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/MainWindowViewModel.h"
#include "ViewModels/NetworkAdapterViewModel.h"
#include "ViewModels/PowerViewModel.h"
#include "ViewModels/RuntimeLibraryViewModel.h"
#include "ViewModels/SmartAppControlViewModel.h"
#include "ViewModels/VideoDriverViewModel.h"
#include "ViewModels/YellowPointViewModel.h"
#include "Views/MainView.h"
#include "Views/Pages.h"
#include "Views/MainWindow.h"
#include "Views/QmlLoading.h"
#include "i18n/Localizer.h"
#include "velquist/core/Utils/Extensions.h"

#include <QLocale>
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/KnownFolders.h"

namespace velquist {

namespace {

services::ServiceProvider* s_services = nullptr;

constexpr const char* FallbackCulture = "en-US";

// A page over its view model from the container.
template <class TPageView>
void AddPageView(services::ServiceCollection& services, QQmlEngine& engine) {
    services.AddSingleton<TPageView>([&engine](services::ServiceProvider& provider) {
        return std::make_shared<TPageView>(engine, provider.GetRequiredService<typename TPageView::ViewModelType>());
    });
}

void QtMessageToStandardError(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
        return;
    }
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace

void InstallQtMessageFilter() { qInstallMessageHandler(&QtMessageToStandardError); }

App::App(int& argc, char** argv) {
    InstallQtMessageFilter();
    _application = std::make_unique<QGuiApplication>(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velquist"));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::Version));
    themes::LoadBundledFonts();
}

App::~App() {
    // UI objects first, then the engine that made them, then Qt itself.
    if (s_services == _services.get()) {
        s_services = nullptr;
    }
    _services.reset();
    _localizer.reset();
    _engine.reset();
    _application.reset();
}

std::string App::StartupCulture() {
    std::string culture = services::Preferences::GetLanguage(FallbackCulture);
    if (!services::Preferences::IsCultureName(culture)) {
        return FallbackCulture;
    }
    // The file may spell it in any case ("PL", "zh-cn"); the tables go by the canonical name.
    return i18n::CanonicalCultureName(culture);
}

void App::Initialize() {
    _engine = std::make_unique<QQmlEngine>();
    views::ConfigureEngine(*_engine);
    // The theme follows the system until the user picks a variant.
    themes::Theme::Instance();

    // Numbers follow the system's culture until the user picks a language.
    utils::FormattingCulture::SetDecimalSeparator(QLocale::system().decimalPoint().toStdString());
    _culture = StartupCulture();
    _localizer = std::make_unique<i18n::Localizer>(i18n::TextLookup::Default());
    _localizer->RegisterBuiltInTables();
    _localizer->Register(_culture);
    _localizer->Install();
    _localizer->AttachEngine(*_engine);
}

void App::ConfigureServices(services::ServiceCollection& services, QQmlEngine& engine,
                            const std::filesystem::path& programFolder) {
    using services::ServiceProvider;

    // 1: logging. Nothing reaches the log file before this point.
    logging::Configure(programFolder);
    auto loggers = std::make_shared<services::LoggerFactory>();
    services.AddSingletonInstance<services::LoggerFactory>(loggers);
    loggers->CreateLogger("App")->Info("Velquist {Version} starting", std::string(BuildInfo::Version));

    // 2-3: the power and virtual-memory services.
    services.AddSingleton<services::PowerPlanService>([](ServiceProvider& provider) {
        return std::make_shared<services::PowerPlanService>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("PowerPlanService"));
    });
    services.AddSingleton<services::VirtualMemoryService>([](ServiceProvider& provider) {
        return std::make_shared<services::VirtualMemoryService>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("VirtualMemoryService"));
    });

    // The deployment settings, read once, and what every page's downloads
    // share, taken from them once (the pages' factories below hold it).
    auto deploymentSettings = std::make_shared<services::DeploymentSettings>(
        services::DeploymentSettings::Load(programFolder / services::DeploymentSettings::FileName));
    services.AddSingletonInstance<services::DeploymentSettings>(deploymentSettings);
    const auto downloadSettings = std::make_shared<const services::DownloadSettings>(
        services::DownloadSettings::From(*deploymentSettings, programFolder));

    // 4: ColorMenuRestoreService.
    services.AddSingleton<services::ColorMenuRestoreService>(
        [](ServiceProvider&) { return std::make_shared<services::ColorMenuRestoreService>(); });

    // 5: NavigationService, over the container itself.
    services.AddSingleton<services::NavigationService>(
        [](ServiceProvider& provider) { return std::make_shared<services::NavigationService>(provider); });

    // 6: the shared HTTP client.
    services.AddSingleton<services::HttpClient>(
        [](ServiceProvider&) { return std::make_shared<services::HttpClient>(); });

    // 7: MainViewModel.
    services.AddSingleton<viewmodels::MainViewModel>([](ServiceProvider& provider) {
        auto deployment = provider.GetRequiredService<services::DeploymentSettings>();
        viewmodels::InnerLoginOptions innerLogin;
        innerLogin.ApiServerChina = deployment->ApiServerChina();
        innerLogin.ApiServerUSEast = deployment->ApiServerUSEast();
        innerLogin.ApiServerSouthEast = deployment->ApiServerSouthEast();
        return std::make_shared<viewmodels::MainViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("MainViewModel"),
            provider.GetRequiredService<services::NavigationService>(),
            provider.GetRequiredService<notifications::NotificationManager>(),
            provider.GetRequiredService<services::HttpClient>(), QString::fromStdString(deployment->StaffEmailSuffix()),
            std::move(innerLogin));
    });

    // 8: MainWindowViewModel.
    services.AddSingleton<viewmodels::MainWindowViewModel>(
        [](ServiceProvider&) { return std::make_shared<viewmodels::MainWindowViewModel>(); });

    // 9: DashboardViewModel.
    services.AddSingleton<viewmodels::DashboardViewModel>([](ServiceProvider& provider) {
        return std::make_shared<viewmodels::DashboardViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("DashboardViewModel"));
    });

    // 10: VideoDriverViewModel.
    services.AddSingleton<viewmodels::VideoDriverViewModel>([downloadSettings](ServiceProvider& provider) {
        auto deployment = provider.GetRequiredService<services::DeploymentSettings>();
        viewmodels::VideoDriverOptions options;
        options.Downloads = *downloadSettings;
        options.Sources = services::NvidiaDriverSources::From(*deployment);
        options.VendorSiteRoot = deployment->VendorSiteRoot();
        return std::make_shared<viewmodels::VideoDriverViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("VideoDriverViewModel"),
            provider.GetRequiredService<services::HttpClient>(),
            provider.GetRequiredService<notifications::NotificationManager>(),
            provider.GetRequiredService<messagebox::IMessageBoxService>(), std::move(options));
    });

    // 11: PowerViewModel.
    services.AddSingleton<viewmodels::PowerViewModel>([](ServiceProvider& provider) {
        return std::make_shared<viewmodels::PowerViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("PowerViewModel"),
            provider.GetRequiredService<services::PowerPlanService>(),
            provider.GetRequiredService<services::VirtualMemoryService>());
    });

    // 12: RuntimeLibraryViewModel.
    services.AddSingleton<viewmodels::RuntimeLibraryViewModel>([downloadSettings](ServiceProvider& provider) {
        auto deployment = provider.GetRequiredService<services::DeploymentSettings>();
        viewmodels::RuntimeLibraryOptions options;
        options.Downloads = *downloadSettings;
        options.Storage = utils::StorageSettings::From(*deployment);
        return std::make_shared<viewmodels::RuntimeLibraryViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("RuntimeLibraryViewModel"),
            provider.GetRequiredService<messagebox::IMessageBoxService>(), std::move(options));
    });

    // 13: AboutWindowViewModel.
    services.AddSingleton<viewmodels::AboutWindowViewModel>([downloadSettings](ServiceProvider& provider) {
        viewmodels::AboutUpdateOptions options;
        options.Downloads = *downloadSettings;
        auto viewModel = std::make_shared<viewmodels::AboutWindowViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("AboutWindowViewModel"),
            std::move(options));
        // Boxes due after every About window has closed sit over the main window.
        viewModel->SetFallbackMessageBox(provider.GetRequiredService<messagebox::IMessageBoxService>());
        return viewModel;
    });

    // 14: SmartAppControlViewModel.
    services.AddSingleton<viewmodels::SmartAppControlViewModel>([](ServiceProvider& provider) {
        return std::make_shared<viewmodels::SmartAppControlViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("SmartAppControlViewModel"),
            provider.GetRequiredService<messagebox::IMessageBoxService>());
    });

    // 15: FireWallViewModel.
    services.AddSingleton<viewmodels::FireWallViewModel>([](ServiceProvider& provider) {
        return std::make_shared<viewmodels::FireWallViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("FireWallViewModel"));
    });

    // 16: NetworkAdapterViewModel.
    services.AddSingleton<viewmodels::NetworkAdapterViewModel>([downloadSettings](ServiceProvider& provider) {
        viewmodels::NetworkAdapterOptions options;
        options.Storage = utils::StorageSettings::From(*provider.GetRequiredService<services::DeploymentSettings>());
        options.Downloads = *downloadSettings;
        return std::make_shared<viewmodels::NetworkAdapterViewModel>(
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("NetworkAdapterViewModel"),
            provider.GetRequiredService<notifications::NotificationManager>(),
            provider.GetRequiredService<messagebox::IMessageBoxService>(), std::move(options));
    });

    // 17: YellowPointViewModel.
    services.AddSingleton<viewmodels::YellowPointViewModel>([](ServiceProvider& provider) {
        return std::make_shared<viewmodels::YellowPointViewModel>(
            provider.GetRequiredService<notifications::NotificationManager>());
    });

    // 18: ColorMenuRestoreViewModel; its file picker sits over the main window.
    services.AddSingleton<viewmodels::ColorMenuRestoreViewModel>([](ServiceProvider& provider) {
        return std::make_shared<viewmodels::ColorMenuRestoreViewModel>(
            provider.GetRequiredService<views::MainWindow>(),
            provider.GetRequiredService<services::ColorMenuRestoreService>(),
            provider.GetRequiredService<messagebox::IMessageBoxService>(),
            provider.GetRequiredService<services::LoggerFactory>()->CreateLogger("ColorMenuRestoreViewModel"));
    });

    // 19: MainView.
    services.AddSingleton<views::MainView>(
        [&engine](ServiceProvider&) { return std::make_shared<views::MainView>(engine); });

    // 20-22: built here, while the collection is filled.
    auto mainWindow = std::make_shared<views::MainWindow>(engine);
    services.AddSingletonInstance<views::MainWindow>(mainWindow);
    services.AddSingletonInstance<messagebox::IMessageBoxService>(
        std::make_shared<messagebox::MessageBoxService>(mainWindow->Window()));
    auto notificationManager = std::make_shared<notifications::NotificationManager>();
    notificationManager->SetMaxItems(notifications::NotificationManager::DefaultMaxItems);
    notificationManager->Install(engine, *mainWindow->Window());
    services.AddSingletonInstance<notifications::NotificationManager>(notificationManager);

    // 23-31: the page views, built the first time their entry is shown.
    AddPageView<views::DashboardView>(services, engine);
    AddPageView<views::VideoDriverView>(services, engine);
    AddPageView<views::PowerView>(services, engine);
    AddPageView<views::RuntimeLibraryView>(services, engine);
    AddPageView<views::SmartAppControlView>(services, engine);
    AddPageView<views::FireWallView>(services, engine);
    AddPageView<views::NetworkAdapterView>(services, engine);
    AddPageView<views::YellowPointView>(services, engine);
    AddPageView<views::ColorMenuRestoreView>(services, engine);
}

void App::OnFrameworkInitializationCompleted() {
    if (!_engine) {
        throw platform::InvalidOperationError("App::Initialize has not run.");
    }
    services::ServiceCollection collection;
    ConfigureServices(collection, *_engine, platform::ProgramFolder());
    _services = std::make_unique<services::ServiceProvider>(std::move(collection));
    s_services = _services.get();

    // The self-update service reads the deployment's feeds and key once.
    services::UpdateService::Configure(
        services::UpdateServiceOptions::FromDeployment(*_services->GetRequiredService<services::DeploymentSettings>(),
                                                       _services->GetRequiredService<services::HttpClient>()));

    auto mainWindow = _services->GetRequiredService<views::MainWindow>();
    auto mainWindowViewModel = _services->GetRequiredService<viewmodels::MainWindowViewModel>();
    mainWindow->SetDataContext(mainWindowViewModel.get());

    auto mainView = _services->GetRequiredService<views::MainView>();
    auto mainViewModel = _services->GetRequiredService<viewmodels::MainViewModel>();
    auto aboutWindowViewModel = _services->GetRequiredService<viewmodels::AboutWindowViewModel>();
    mainView->SetDataContext(mainViewModel);
    mainWindow->SetContent(*mainView, aboutWindowViewModel);

    mainWindow->Show();
}

int App::Run() {
    const int code = QGuiApplication::exec();
    logging::GetLogger("App")->Info("Velquist exiting");
    return code;
}

services::ServiceProvider& App::Services() {
    if (s_services == nullptr) {
        throw platform::InvalidOperationError("The service container is not built yet.");
    }
    return *s_services;
}

} // namespace velquist
