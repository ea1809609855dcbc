// Takes pictures of the shell for a person to look at: the main window in a
// culture, optionally with a question box or the About window open over it
// (--about-busy shows its busy layer with the ring at that percentage), or with
// the pointer on a header button (its tooltip), or with the language menu or
// the sign-in card open (with a long status line and a toast; signed-in: signed
// in through it against a local API stand-in, the pointer left where its "Sign
// in" button was and drawn as a small arrow), or on another
// page (--page <title key>); --loading shows that page under its loading layer;
// --popup network|menu opens the region menu or the main menu with its theme
// sub-menu; --usb-adapter puts a USB adapter in the snapshot
// the network adapter page reads, --setup <percent> shows its setup layer.
// --runtime-download <percent> shows the runtime-library page with a row downloading.
// --staff-page signs in against a local API stand-in and shows the staff page
// with that sidebar header; --scanner-clients registers a scanner installation
// with two clients first; --yellow-on chooses the newest client on the
// yellow-point page and switches it on (its toast shows). --nvidia warning|ok
// puts an NVIDIA adapter with an old or the built-in driver in the snapshot the
// graphics-driver page reads; --driver-download <percent> shows its download
// card, --driver-install its installation card. --color-menu picker opens the
// colour-menu page's file picker in a folder with a generated database, its row
// chosen; --color-menu path shows it with its path field open (Ctrl+L); --color-menu
// ready picks that database (the page shows it ready to restore). --power-state stages the power
// and registry stand-ins the power page reads (Balanced plan, sleep after 15
// minutes, Fast Startup on, GPU scheduling off, a page file Windows manages).
// --message-box long shows the graphics-driver page's download box with a long path instead;
// --message-box focus-no puts the focus on the question box's No (Tab). --screen takes the
// whole screen with the window manager's frames (run under a window manager).
// --select <objectName> gives that text box the keyboard and selects its whole text.
// --then-culture <culture> switches to that language last, as the language menu does
// (the rows of the page list take their new heights with the page already chosen).
// --keys <keys> presses keys in the window last, as a keyboard user would: a comma-separated
// list of Tab, Backtab, Space, Return, Escape, Up, Down, Home, End (e.g. "Tab,Tab,Space").
//   app_shell_shots <culture> <out.png> [--message-box [long|focus-no]] [--screen] [--about] [--about-busy <percent>]
//                   [--theme <variant>] [--size <W>x<H>] [--hover language|signin]
//                   [--popup language|network|menu|signin|signed-in] [--page <title key>] [--loading] [--usb-adapter] [--setup <percent>]
//                   [--staff-page <header>] [--scanner-clients] [--yellow-on]
//                   [--nvidia warning|ok] [--driver-download <percent>] [--driver-install]
//                   [--color-menu picker|path|ready] [--power-state] [--runtime-download <percent>]
//                   [--select <objectName>] [--then-culture <culture>] [--keys <keys>]
// Settings and the registry stand-in go to a temporary folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include <httplib.h>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "App.h"
#include "Events/Messenger.h"
#include "MessageBox/IMessageBoxService.h"
#include "Notifications/NotificationManager.h"
#include "Services/NavigationService.h"
#include "Services/ServiceProvider.h"
#include "Themes/Fonts.h"
#include "Themes/Theme.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/RuntimeLibraryViewModel.h"
#include "ViewModels/TabItemViewModel.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "ViewModels/VideoDriverViewModel.h"
#include "ColorMenuFixture.h"
#include "StaffApi.h"
#include "ViewModels/ColorMenuRestoreViewModel.h"
#include "ViewModels/YellowPointViewModel.h"
#include "Views/MainView.h"
#include "Views/MainWindow.h"
#include "Views/QmlLoading.h"
#include "Models/ObjectListModel.h"
#include "ViewModels/TabItemViewModel.h"
#include "i18n/Localizer.h"
#include "velquist/core/Models/Inventory.h"
#include "velquist/core/Utils/RegistryUtil.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/platform/Registry.h"

Q_IMPORT_QML_PLUGIN(VelquistPlugin)

namespace {

void Wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QQuickWindow* OpenBox() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QStringLiteral("MessageBoxWindow") && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

// Moves the pointer onto the header button of that name, as a mouse would.
QQuickItem* HoverButton(QQuickWindow* window, QQuickItem* view, const QString& which) {
    const QString name = which.startsWith(QStringLiteral("sign")) ? QStringLiteral("SignInButton")
                         : which == QStringLiteral("network")     ? QStringLiteral("NetworkButton")
                         : which == QStringLiteral("menu")        ? QStringLiteral("MenuButton")
                                                                  : QStringLiteral("LanguageButton");
    auto* button = view->findChild<QQuickItem*>(name);
    if (button == nullptr) {
        return nullptr;
    }
    const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QMouseEvent move(QEvent::MouseMove, at, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    return button;
}

// The visual descendant of root with that objectName.
QQuickItem* FindItem(QQuickItem* root, const QString& name) {
    if (root == nullptr) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = FindItem(child, name)) return found;
    }
    return nullptr;
}

// Runs the event loop until condition holds or about ten seconds pass.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 200 && !condition(); ++i) {
        Wait(50);
    }
    return condition();
}

using velquist::testsupport::StaffApi;

// A scanner installation under folder with the clients 3.0.1 (yesterday),
// 3.0.2 (today) and a folder without the executable, registered as installed.
void SeedScannerInstallation(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path install = folder / "VIvivozud";
    for (const auto& [name, hours] : {std::pair{"3.0.1", 24}, std::pair{"3.0.2", 0}}) {
        fs::create_directories(install / name);
        const fs::path exe = install / name / "VIVivozud.exe";
        std::ofstream(exe) << "MZ";
        fs::last_write_time(exe, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }
    fs::create_directories(install / "Tools");
    std::ofstream(folder / "standin" / "drives.json")
        << R"([{"Name":"/","Type":"Fixed","TotalFreeSpace":536870912000,"IsReady":true}])";
    using namespace velquist::platform;
    auto key = RegistryKey::CreateSubKey(
        RegistryHive::LocalMachine, RegistryView::Registry64,
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7C3E91D5-2B48-4F0A-96E3-5A1D8B2C07F}");
    key->SetValue("InstallLocation", RegistryValue{RegistryValueKind::String, install.string()});
}

// Signs the view model in against api and selects the page with that header.
bool ShowStaffPage(velquist::viewmodels::MainViewModel& viewModel, QQuickItem* view,
                   velquist::notifications::NotificationManager& toasts, const QString& header) {
    viewModel.SetInnerLoginEmail(QStringLiteral("staff"));
    viewModel.RequestInnerLoginCodeCommand()->Execute();
    if (!WaitFor([&] { return viewModel.InnerLoginCodeRequested() && !viewModel.IsInnerLoginBusy(); })) {
        return false;
    }
    viewModel.SetInnerLoginCode(QStringLiteral("1234"));
    viewModel.SignInInnerToolsCommand()->Execute();
    if (!WaitFor([&] { return viewModel.IsInnerToolsSignedIn() && !viewModel.IsInnerLoginBusy(); })) {
        return false;
    }
    while (toasts.Items()->Count() > 0) {
        toasts.Close(toasts.Items()->IdAt(0));
    }
    auto* tab = view->findChild<QQuickItem*>(QStringLiteral("tab"));
    auto* items = viewModel.TabItems();
    for (int i = 0; tab != nullptr && i < items->Count(); ++i) {
        if (items->ItemAt<velquist::viewmodels::TabItemViewModel>(i)->Header() == header) {
            tab->setProperty("currentIndex", i);
            Wait(600);
            return true;
        }
    }
    return false;
}

void SeedPowerState(const std::filesystem::path& standIn) {
    std::ofstream(standIn / "power.json") << R"({"ActiveScheme": "381b4222-f694-41f0-9685-ff5bb260df2e",
  "Schemes": {
    "381b4222-f694-41f0-9685-ff5bb260df2e": {"238c9fa8-0aad-41ed-83f4-97be242c8f20": {"29f6c1db-86da-48c5-9fdb-f2b67b1f44da": 900}},
    "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c": {"238c9fa8-0aad-41ed-83f4-97be242c8f20": {"29f6c1db-86da-48c5-9fdb-f2b67b1f44da": 900}}}})";
    using velquist::utils::RegistryUtil;
    constexpr auto hklm = velquist::platform::RegistryHive::LocalMachine;
    constexpr auto view = velquist::platform::RegistryView::Registry64;
    RegistryUtil::SetDword(hklm, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power", "HiberbootEnabled", 1,
                           view);
    RegistryUtil::SetDword(hklm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FlyoutMenuSettings",
                           "ShowHibernateOption", 1, view);
    RegistryUtil::SetDword(hklm, "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", 1, view);
    RegistryUtil::SetValue(hklm, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
                           "PagingFiles", std::vector<std::string>{"?:\\pagefile.sys"},
                           velquist::platform::RegistryValueKind::MultiString, view);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: %s <culture> <out.png> [--message-box [long|focus-no]] [--screen] [--about] "
            "[--about-busy <percent>] "
            "[--theme <variant>] [--size <W>x<H>] [--hover language|signin] "
            "[--popup language|network|menu|signin|signed-in] [--page <title key>] [--loading] "
            "[--usb-adapter] [--setup <percent>] "
            "[--staff-page <header>] [--scanner-clients] [--yellow-on] "
            "[--nvidia warning|ok] [--driver-download <percent>] [--driver-install] "
            "[--color-menu picker|path|ready] [--power-state] "
            "[--runtime-download <percent>] [--select <objectName>] [--then-culture <culture>] [--keys <keys>]\n",
            argv[0]);
        return 2;
    }
    const std::string culture = argv[1];
    const QString out = QString::fromLocal8Bit(argv[2]);
    bool withBox = false;
    bool longBox = false;
    bool focusNo = false;
    bool wholeScreen = false;
    QString hover;
    QString popup;
    bool withAbout = false;
    double aboutBusy = -1;
    QString theme;
    QSize size;
    QString page;
    bool loading = false;
    bool usbAdapter = false;
    double setup = -1;
    double runtimeDownload = -1;
    QString staffPage;
    bool scannerClients = false;
    bool yellowOn = false;
    QString nvidia;
    double driverDownload = -1;
    bool driverInstall = false;
    QString colorMenu;
    bool powerState = false;
    QString select;
    std::string thenCulture;
    QStringList keys;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--message-box") {
            withBox = true;
            if (i + 1 < argc && std::string(argv[i + 1]) == "long") {
                longBox = true;
                ++i;
            } else if (i + 1 < argc && std::string(argv[i + 1]) == "focus-no") {
                focusNo = true;
                ++i;
            }
        } else if (option == "--screen") {
            wholeScreen = true;
        } else if ((option == "--hover" || option == "--popup") && i + 1 < argc) {
            (option == "--hover" ? hover : popup) = QString::fromLocal8Bit(argv[++i]);
        } else if (option == "--about") {
            withAbout = true;
        } else if (option == "--about-busy" && i + 1 < argc) {
            withAbout = true;
            aboutBusy = std::atof(argv[++i]);
        } else if (option == "--page" && i + 1 < argc) {
            page = QString::fromLocal8Bit(argv[++i]);
        } else if (option == "--loading") {
            loading = true;
        } else if (option == "--usb-adapter") {
            usbAdapter = true;
        } else if (option == "--runtime-download" && i + 1 < argc) {
            runtimeDownload = std::atof(argv[++i]);
        } else if (option == "--setup" && i + 1 < argc) {
            setup = std::atof(argv[++i]);
        } else if (option == "--theme" && i + 1 < argc) {
            theme = QString::fromLocal8Bit(argv[++i]);
        } else if (option == "--size" && i + 1 < argc) {
            const QStringList parts = QString::fromLocal8Bit(argv[++i]).split('x');
            size = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
        } else if (option == "--then-culture" && i + 1 < argc) {
            thenCulture = argv[++i];
        } else if (option == "--staff-page" && i + 1 < argc) {
            staffPage = QString::fromUtf8(argv[++i]);
        } else if (option == "--scanner-clients") {
            scannerClients = true;
        } else if (option == "--yellow-on") {
            yellowOn = true;
        } else if (option == "--nvidia" && i + 1 < argc) {
            nvidia = QString::fromLocal8Bit(argv[++i]);
        } else if (option == "--driver-download" && i + 1 < argc) {
            driverDownload = std::atof(argv[++i]);
        } else if (option == "--driver-install") {
            driverInstall = true;
        } else if (option == "--color-menu" && i + 1 < argc) {
            colorMenu = QString::fromLocal8Bit(argv[++i]);
        } else if (option == "--power-state") {
            powerState = true;
        } else if (option == "--select" && i + 1 < argc) {
            select = QString::fromLocal8Bit(argv[++i]);
        } else if (option == "--keys" && i + 1 < argc) {
            keys = QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts);
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }

    const auto folder = std::filesystem::temp_directory_path() / ("velquist-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "standin");
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("VELQUIST_STANDIN_DIR", (folder / "standin").c_str(), 1);
    // The Smart App Control page is listed only when its policy value exists (here: on).
    velquist::utils::RegistryUtil::SetDword(
        velquist::platform::RegistryHive::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
        "VerifiedAndReputablePolicyState", 1, velquist::platform::RegistryView::Registry64);
    if (scannerClients) {
        SeedScannerInstallation(folder);
    }
    if (powerState) {
        SeedPowerState(folder / "standin");
    }

    int result = 0;
    {
        QGuiApplication application(argc, argv);
        velquist::themes::LoadBundledFonts();
        QQmlEngine engine;
        velquist::views::ConfigureEngine(engine);
        velquist::i18n::Localizer localizer(velquist::i18n::TextLookup::Default());
        localizer.RegisterBuiltInTables();
        localizer.Register("en-US");
        localizer.Install();
        localizer.AttachEngine(engine);
        localizer.SetCulture(culture);

        velquist::services::ServiceCollection services;
        velquist::App::ConfigureServices(services, engine, folder);
        auto provider = std::make_unique<velquist::services::ServiceProvider>(std::move(services));
        auto window = provider->GetRequiredService<velquist::views::MainWindow>();
        auto view = provider->GetRequiredService<velquist::views::MainView>();
        // For a staff page the main view model talks to a local API stand-in.
        std::unique_ptr<StaffApi> staffApi;
        std::shared_ptr<velquist::viewmodels::MainViewModel> mainViewModel;
        if (staffPage.isEmpty() && popup != QStringLiteral("signed-in")) {
            mainViewModel = provider->GetRequiredService<velquist::viewmodels::MainViewModel>();
        } else {
            staffApi = std::make_unique<StaffApi>();
            velquist::viewmodels::InnerLoginOptions options;
            options.ApiServerChina = options.ApiServerUSEast = options.ApiServerSouthEast = staffApi->BaseUrl();
            mainViewModel = std::make_shared<velquist::viewmodels::MainViewModel>(
                velquist::logging::GetLogger("MainViewModel"),
                provider->GetRequiredService<velquist::services::NavigationService>(),
                provider->GetRequiredService<velquist::notifications::NotificationManager>(),
                provider->GetRequiredService<velquist::services::HttpClient>(), QStringLiteral("@example.invalid"),
                options);
        }
        view->SetDataContext(mainViewModel);
        window->SetContent(*view, provider->GetRequiredService<velquist::viewmodels::AboutWindowViewModel>());
        if (!theme.isEmpty()) {
            velquist::themes::Theme::Instance()->requestVariant(theme);
        }
        if (size.isValid()) {
            window->Window()->resize(size);
        }
        window->Show();
        Wait(3000); // the dashboard's inventory measures the processor for half a second
        if (!page.isEmpty()) {
            namespace hwm = velquist::models::hardware;
            if (usbAdapter) {
                // This machine has no USB adapter: the page reads one put beside its own.
                auto snapshot = hwm::HardwareInfoMapper::CurrentSnapshot();
                if (snapshot) {
                    auto* adapter = new hwm::NetworkAdapterInfo;
                    adapter->SetName(QStringLiteral("ASIX AX88179 USB 3.0 to Gigabit Ethernet Adapter"));
                    adapter->SetDriverVersion(QStringLiteral("4.20.1.0"));
                    adapter->SetDriverDate(QStringLiteral("2025-02-11"));
                    snapshot->NetworkAdapterInfos()->Append(adapter);
                }
            }
            if (!nvidia.isEmpty()) {
                // This machine has no NVIDIA adapter: the page reads one in place of its own.
                auto snapshot = hwm::HardwareInfoMapper::CurrentSnapshot();
                if (snapshot) {
                    auto stage = std::make_shared<velquist::models::GpuStage>();
                    if (const auto previous = snapshot->GpuData()) *stage = *previous;
                    velquist::hardware::VideoController gpu;
                    gpu.Name = "NVIDIA GeForce RTX 3060";
                    gpu.Manufacturer = "NVIDIA";
                    gpu.DriverVersion = nvidia == QStringLiteral("ok") ? "32.0.15.6636" : "31.0.15.5222";
                    gpu.DriverDate = "2024-12-01";
                    gpu.AdapterRAM = 12ull << 30;
                    gpu.CurrentHorizontalResolution = 2560;
                    gpu.CurrentVerticalResolution = 1440;
                    gpu.CurrentRefreshRate = 144;
                    stage->Gpus.insert(stage->Gpus.begin(), gpu);
                    snapshot->SetGpuData(stage);
                    snapshot->SetIsGpuInfoLoaded(true);
                }
            }
            if (powerState) {
                // This machine may report no memory modules: the page reads two of 8 GiB.
                auto snapshot = hwm::HardwareInfoMapper::CurrentSnapshot();
                if (snapshot) {
                    auto data = snapshot->HardwareData()
                                    ? std::make_shared<velquist::models::HardwareStage>(*snapshot->HardwareData())
                                    : std::make_shared<velquist::models::HardwareStage>();
                    velquist::hardware::Memory module;
                    module.Capacity = 8ull << 30;
                    data->MemoryList = std::vector<velquist::hardware::Memory>{module, module};
                    snapshot->SetHardwareData(data);
                }
            }
            auto viewModel = provider->GetRequiredService<velquist::viewmodels::MainViewModel>();
            auto* tab = view->Item()->findChild<QObject*>(QStringLiteral("tab"));
            for (int i = 0; tab != nullptr && i < viewModel->TabItems()->Count(); ++i) {
                auto* item = viewModel->TabItems()->ItemAt<velquist::viewmodels::TabItemViewModel>(i);
                if (item != nullptr && item->Header() == page) tab->setProperty("currentIndex", i);
            }
            Wait(1500); // the page's start-up work after the snapshot is in
            if (loading) {
                // The page's loading layer as a wait shows it (a picture only: the binding is replaced).
                if (auto* host = FindItem(window->Window()->contentItem(), QStringLiteral("PageHost"))) {
                    for (QQuickItem* shown : host->childItems()) {
                        if (!shown->isVisible()) continue;
                        for (QQuickItem* layer : shown->childItems()) {
                            if (QString::fromLatin1(layer->metaObject()->className()).startsWith("LoadingLayer") &&
                                layer->objectName() != QStringLiteral("NetworkAdapterSetup")) {
                                layer->setVisible(true);
                            }
                        }
                    }
                }
                Wait(300);
            }
            if (setup >= 0) {
                // The setup layer as a download shows it (a picture only: the bindings are replaced).
                if (auto* layer = FindItem(window->Window()->contentItem(), QStringLiteral("NetworkAdapterSetup"))) {
                    layer->setVisible(true);
                }
                if (auto* bar = FindItem(window->Window()->contentItem(), QStringLiteral("NetworkAdapterProgress"))) {
                    bar->setProperty("value", setup);
                }
                Wait(300);
            }
            if (!nvidia.isEmpty()) {
                auto driverPage = provider->GetRequiredService<velquist::viewmodels::VideoDriverViewModel>();
                WaitFor([&] { return !driverPage->IsLoading(); }); // the recommendation request may take its 8 s
                Wait(300);
            }
            // The cards as a fix shows them (a picture only: the bindings are replaced).
            if (driverDownload >= 0) {
                if (auto* card = FindItem(window->Window()->contentItem(), QStringLiteral("VideoDriverDownloadCard"))) {
                    card->setVisible(true);
                }
                if (auto* bar = FindItem(window->Window()->contentItem(), QStringLiteral("VideoDriverDownloadBar"))) {
                    bar->setProperty("value", driverDownload);
                }
                Wait(300);
            }
            if (driverInstall) {
                if (auto* card = FindItem(window->Window()->contentItem(), QStringLiteral("VideoDriverInstallCard"))) {
                    card->setVisible(true);
                }
                Wait(300);
            }
            if (runtimeDownload >= 0) {
                // The runtime page mid-way: its first row downloads, its second offers Install.
                auto runtime = provider->GetRequiredService<velquist::viewmodels::RuntimeLibraryViewModel>();
                if (auto* row = runtime->ItemAt(0)) {
                    row->SetIsBusy(true);
                    row->SetIsDownloading(true);
                    row->SetProgress(runtimeDownload);
                }
                if (auto* row = runtime->ItemAt(1)) row->SetRequiredDownload(false);
                Wait(300);
            }
        }

        if (!staffPage.isEmpty()) {
            auto toasts = provider->GetRequiredService<velquist::notifications::NotificationManager>();
            if (!ShowStaffPage(*mainViewModel, view->Item(), *toasts, staffPage)) {
                std::fprintf(stderr, "the staff page did not open\n");
                result = 1;
            }
            if (yellowOn) {
                auto yellow = provider->GetRequiredService<velquist::viewmodels::YellowPointViewModel>();
                WaitFor([&] { return yellow->IsScannerClientInfoLoaded(); });
                yellow->SetSelectedClientIndex(0);
                yellow->EnableYellowCommand()->Execute();
                Wait(900);
            }
            if (!colorMenu.isEmpty()) {
                auto colorMenuPage = provider->GetRequiredService<velquist::viewmodels::ColorMenuRestoreViewModel>();
                colorMenuPage->BrowseDatabaseCommand()->Execute();
                Wait(900);
                QObject* picker = window->Window()->findChild<QObject*>(QStringLiteral("FilePickerDialog"));
                if (picker == nullptr) {
                    std::fprintf(stderr, "the file picker did not open\n");
                    result = 1;
                } else {
                    const auto db = folder / "Scanner data" / "VIvivozud database of the clinic" / "scan.db";
                    std::filesystem::create_directories(db.parent_path());
                    velquist::testing::CreateColorMenuDatabase(db);
                    // The picker's own list goes to the folder first, then the file is chosen in it
                    // (for "picker": its row shows chosen).
                    picker->setProperty("currentFolder",
                                        QUrl::fromLocalFile(QString::fromStdString(db.parent_path().string())));
                    Wait(300);
                    picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(db.string())));
                    Wait(300);
                    if (colorMenu == QStringLiteral("path")) {
                        // Shortcuts go to the active window.
                        window->Window()->requestActivate();
                        Wait(300);
                        QTest::keyClick(window->Window(), Qt::Key_L, Qt::ControlModifier);
                        Wait(300);
                    }
                    if (colorMenu == QStringLiteral("ready")) {
                        // As the dialog's Open button ends: its accepted signal with the file chosen.
                        QMetaObject::invokeMethod(picker, "accepted");
                        picker->setProperty("visible", false);
                        Wait(1500);
                    }
                }
            }
        }

        if (!select.isEmpty()) {
            QQuickItem* field = FindItem(window->Window()->contentItem(), select);
            if (field == nullptr) {
                std::fprintf(stderr, "no text box %s\n", qPrintable(select));
                result = 1;
            } else {
                // A box below the fold is scrolled into view first.
                for (QQuickItem* at = field->parentItem(); at != nullptr; at = at->parentItem()) {
                    if (at->inherits("QQuickFlickable")) {
                        auto* content = at->property("contentItem").value<QQuickItem*>();
                        const qreal bottom = field->mapToItem(content, QPointF(0, field->height())).y() + 16;
                        const qreal most = at->property("contentHeight").toReal() - at->height();
                        at->setProperty("contentY", std::max<qreal>(0, std::min(most, bottom - at->height())));
                        break;
                    }
                }
                window->Window()->requestActivate();
                Wait(300);
                field->forceActiveFocus();
                QMetaObject::invokeMethod(field, "selectAll");
                Wait(300);
            }
        }

        if (!hover.isEmpty() || !popup.isEmpty()) {
            QQuickItem* button = HoverButton(window->Window(), view->Item(), popup.isEmpty() ? hover : popup);
            Wait(900); // the tooltip's delay
            if (button != nullptr && !popup.isEmpty()) {
                QMetaObject::invokeMethod(button, "clicked");
                if (popup == QStringLiteral("menu")) {
                    // The theme sub-menu opens as the pointer rests on its entry.
                    Wait(400);
                    QObject* menu = view->Item()->findChild<QObject*>(QStringLiteral("MainMenu"));
                    QQuickItem* entry = nullptr;
                    if (menu != nullptr) {
                        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
                    }
                    if (entry != nullptr) {
                        const QPointF at = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
                        QMouseEvent move(QEvent::MouseMove, at, at, window->Window()->mapToGlobal(at), Qt::NoButton,
                                         Qt::NoButton, Qt::NoModifier);
                        QCoreApplication::sendEvent(window->Window(), &move);
                        QMetaObject::invokeMethod(entry, "triggered");
                    }
                }
                if (popup == QStringLiteral("signin")) {
                    auto viewModel = provider->GetRequiredService<velquist::viewmodels::MainViewModel>();
                    viewModel->SetInnerLoginEmail(QStringLiteral("someone")); // a long status line
                    auto toasts = provider->GetRequiredService<velquist::notifications::NotificationManager>();
                    toasts->Show({QString(),
                                  QString::fromStdString(velquist::i18n::TextLookup::Default().Get(
                                      "InnerLogin.ToolsUnlocked", "InnerLogin.ToolsUnlocked")),
                                  velquist::notifications::NotificationType::Success, std::nullopt});
                }
                Wait(900);
            }
        }

        // Where the pointer rests, drawn on the picture (signed-in).
        std::optional<QPoint> pointer;
        if (popup == QStringLiteral("signed-in")) {
            QQuickWindow* shell = window->Window();
            auto* signIn = view->Item()->findChild<QQuickItem*>(QStringLiteral("SignInCommandButton"));
            mainViewModel->SetInnerLoginEmail(QStringLiteral("staff"));
            mainViewModel->RequestInnerLoginCodeCommand()->Execute();
            WaitFor([&] { return mainViewModel->InnerLoginCodeRequested() && !mainViewModel->IsInnerLoginBusy(); });
            mainViewModel->SetInnerLoginCode(QStringLiteral("1234"));
            if (signIn == nullptr || !signIn->isEnabled()) {
                std::fprintf(stderr, "the card offers no sign-in\n");
                result = 1;
            } else {
                // A press on "Sign in", and the pointer rests there as the card shrinks.
                pointer = signIn->mapToScene(QPointF(signIn->width() / 2, signIn->height() / 2)).toPoint();
                QTest::mouseMove(shell, *pointer);
                Wait(300);
                QTest::mouseClick(shell, Qt::LeftButton, Qt::NoModifier, *pointer);
                if (!WaitFor(
                        [&] { return mainViewModel->IsInnerToolsSignedIn() && !mainViewModel->IsInnerLoginBusy(); })) {
                    std::fprintf(stderr, "the sign-in did not succeed\n");
                    result = 1;
                }
                // The toasts would stand where the pointer rests.
                auto toasts = provider->GetRequiredService<velquist::notifications::NotificationManager>();
                while (toasts->Items()->Count() > 0) {
                    toasts->Close(toasts->Items()->IdAt(0));
                }
                Wait(1200); // longer than a dashboard card's tooltip delay
            }
        }

        if (!thenCulture.empty()) {
            localizer.SetCulture(thenCulture);
            Wait(600);
        }

        if (!keys.isEmpty()) {
            static const std::map<QString, Qt::Key> named = {
                {QStringLiteral("Tab"), Qt::Key_Tab},       {QStringLiteral("Backtab"), Qt::Key_Backtab},
                {QStringLiteral("Space"), Qt::Key_Space},   {QStringLiteral("Return"), Qt::Key_Return},
                {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Up"), Qt::Key_Up},
                {QStringLiteral("Down"), Qt::Key_Down},     {QStringLiteral("Home"), Qt::Key_Home},
                {QStringLiteral("End"), Qt::Key_End}};
            window->Window()->requestActivate();
            Wait(300);
            for (const QString& key : keys) {
                const auto found = named.find(key.trimmed());
                if (found == named.end()) {
                    std::fprintf(stderr, "unknown key %s\n", qPrintable(key));
                    result = 1;
                    break;
                }
                const Qt::KeyboardModifiers modifiers =
                    found->second == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
                QTest::keyClick(window->Window(), found->second, modifiers);
                Wait(200);
            }
            Wait(600);
        }

        QImage image = window->Window()->grabWindow();
        if (pointer) {
            // A small arrow, its tip on the pointer's spot.
            const qreal ratio = window->Window()->devicePixelRatio();
            const QPointF tip = QPointF(*pointer) * ratio;
            QPainterPath arrow;
            arrow.moveTo(tip);
            arrow.lineTo(tip + QPointF(0, 17) * ratio);
            arrow.lineTo(tip + QPointF(4.5, 13) * ratio);
            arrow.lineTo(tip + QPointF(8, 20) * ratio);
            arrow.lineTo(tip + QPointF(10.5, 19) * ratio);
            arrow.lineTo(tip + QPointF(7, 12) * ratio);
            arrow.lineTo(tip + QPointF(12, 12) * ratio);
            arrow.closeSubpath();
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::white, 1.2 * ratio));
            painter.setBrush(Qt::black);
            painter.drawPath(arrow);
        }
        if (withBox) {
            auto box = provider->GetRequiredService<velquist::messagebox::IMessageBoxService>();
            auto lookup = [](const char* key) {
                return QString::fromStdString(velquist::i18n::TextLookup::Default().Get(key, key));
            };
            if (longBox) {
                box->ShowAsync(QString(),
                               lookup("VideoDriver.DownloadCompleted")
                                   .replace(QStringLiteral("{0}"),
                                            QStringLiteral("C:\\Program Files\\Velquist Zahnarztpraxis am Marktplatz\\"
                                                           "Behandlungsraum-3\\Downloads\\566.36\\driver.exe")));
            } else {
                box->ShowAsync(
                    lookup("RuntimeLibrary.NetworkChangedTitle"), lookup("RuntimeLibrary.NetworkChangedContent"),
                    velquist::messagebox::MessageBoxButtons::YesNo, velquist::messagebox::MessageBoxIcon::Question);
            }
            Wait(600);
            if (QQuickWindow* shown = OpenBox()) {
                if (focusNo) {
                    QTest::keyClick(shown, Qt::Key_Tab);
                    Wait(200);
                }
                const QImage boxImage = shown->grabWindow();
                if (wholeScreen) {
                    // The screen as the window manager frames it; the box's own
                    // picture goes over it, as the screen grab misses what it drew.
                    image = shown->screen()->grabWindow(0).toImage();
                    QPainter painter(&image);
                    painter.drawImage(shown->position(), boxImage);
                } else {
                    // The box as it sits over the main window, with a frame for its edge.
                    QPainter painter(&image);
                    painter.fillRect(image.rect(), QColor(0, 0, 0, 60));
                    const QPoint at = shown->position() - window->Window()->position();
                    painter.drawImage(at, boxImage);
                    painter.setPen(QColor(0, 0, 0, 90));
                    painter.drawRect(QRect(at, boxImage.size()).adjusted(-1, -1, 0, 0));
                }
                shown->close();
            } else {
                std::fprintf(stderr, "the message box did not open\n");
                result = 1;
            }
        }
        if (withAbout) {
            velquist::events::Messenger::Default().Send(QString(), QStringLiteral("AboutWindow"));
            Wait(600);
            QQuickWindow* about = nullptr;
            for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
                if (candidate->objectName() == QStringLiteral("AboutWindow") && candidate->isVisible()) {
                    about = qobject_cast<QQuickWindow*>(candidate);
                }
            }
            if (about != nullptr) {
                if (aboutBusy >= 0) {
                    // The busy layer as a download shows it (a picture only: the bindings are replaced).
                    if (auto* overlay = about->findChild<QQuickItem*>(QStringLiteral("AboutBusyOverlay"))) {
                        overlay->setVisible(true);
                    }
                    if (auto* ring = about->findChild<QQuickItem*>(QStringLiteral("AboutProgressRing"))) {
                        ring->setProperty("value", aboutBusy);
                    }
                    Wait(300);
                }
                const QImage aboutImage = about->grabWindow();
                QPainter painter(&image);
                painter.fillRect(image.rect(), QColor(0, 0, 0, 60));
                const QPoint at = about->position() - window->Window()->position();
                painter.drawImage(at, aboutImage);
                painter.setPen(QColor(0, 0, 0, 90));
                painter.drawRect(QRect(at, aboutImage.size()).adjusted(-1, -1, 0, 0));
                about->close();
            } else {
                std::fprintf(stderr, "the About window did not open\n");
                result = 1;
            }
        }
        if (!image.save(out)) {
            std::fprintf(stderr, "cannot save %s\n", argv[2]);
            result = 1;
        }
        provider.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
