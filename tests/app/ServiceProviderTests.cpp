#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include <QQmlEngine>

#include "App.h"
#include "AppTestSupport.h"
#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "Notifications/NotificationManager.h"
#include "velquist/core/Services/ColorMenuRestoreService.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Services/HttpClient.h"
#include "Services/LoggerFactory.h"
#include "Services/ServiceProvider.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/ColorMenuRestoreViewModel.h"
#include "ViewModels/DashboardViewModel.h"
#include "ViewModels/FireWallViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/NetworkAdapterViewModel.h"
#include "ViewModels/RuntimeLibraryViewModel.h"
#include "ViewModels/SmartAppControlViewModel.h"
#include "ViewModels/VideoDriverViewModel.h"
#include "ViewModels/YellowPointViewModel.h"
#include "Services/NavigationService.h"
#include "Views/Pages.h"
#include "ViewModels/PowerViewModel.h"
#include "ViewModels/MainWindowViewModel.h"
#include "Views/MainView.h"
#include "Views/MainWindow.h"
#include "velquist/platform/Errors.h"

using velquist::platform::InvalidOperationError;
using velquist::services::ServiceCollection;
using velquist::services::ServiceProvider;

namespace {

struct Counted {
    static inline int Created = 0;
    Counted() { ++Created; }
};

struct Dependent {
    explicit Dependent(std::shared_ptr<Counted> counted) : Dependency(std::move(counted)) {}
    std::shared_ptr<Counted> Dependency;
};

struct Ready {};
struct Unregistered {};
struct CycleA {};
struct CycleB {};

TEST(ServiceProviderTest, LazyRowIsCreatedOnceOnFirstResolutionAndShared) {
    Counted::Created = 0;
    ServiceCollection services;
    services.AddSingleton<Counted>([](ServiceProvider&) { return std::make_shared<Counted>(); });
    services.AddSingleton<Dependent>(
        [](ServiceProvider& provider) { return std::make_shared<Dependent>(provider.GetRequiredService<Counted>()); });
    ServiceProvider provider(std::move(services));

    EXPECT_EQ(Counted::Created, 0);
    EXPECT_FALSE(provider.IsCreated<Counted>());

    auto dependent = provider.GetRequiredService<Dependent>();
    EXPECT_EQ(Counted::Created, 1);
    EXPECT_TRUE(provider.IsCreated<Counted>());

    auto again = provider.GetRequiredService<Counted>();
    EXPECT_EQ(Counted::Created, 1);
    EXPECT_EQ(again, dependent->Dependency);
    EXPECT_EQ(provider.GetRequiredService<Dependent>(), dependent);
}

TEST(ServiceProviderTest, InstanceRowExistsFromTheStart) {
    auto ready = std::make_shared<Ready>();
    ServiceCollection services;
    services.AddSingletonInstance<Ready>(ready);
    ServiceProvider provider(std::move(services));
    EXPECT_TRUE(provider.IsCreated<Ready>());
    EXPECT_EQ(provider.GetRequiredService<Ready>(), ready);
}

TEST(ServiceProviderTest, UnregisteredTypeIsAnErrorOnlyWhenRequired) {
    ServiceProvider provider{ServiceCollection{}};
    EXPECT_EQ(provider.GetService<Unregistered>(), nullptr);
    try {
        provider.GetRequiredService<Unregistered>();
        FAIL() << "expected InvalidOperationError";
    } catch (const InvalidOperationError& e) {
        EXPECT_NE(std::string(e.what()).find("Unregistered"), std::string::npos) << e.what();
    }
}

TEST(ServiceProviderTest, DuplicateRegistrationIsRefused) {
    ServiceCollection services;
    services.AddSingleton<Ready>([](ServiceProvider&) { return std::make_shared<Ready>(); });
    EXPECT_THROW(services.AddSingletonInstance<Ready>(std::make_shared<Ready>()), InvalidOperationError);
}

TEST(ServiceProviderTest, CircularDependencyIsReportedNotRecursedForever) {
    ServiceCollection services;
    services.AddSingleton<CycleA>([](ServiceProvider& provider) {
        provider.GetRequiredService<CycleB>();
        return std::make_shared<CycleA>();
    });
    services.AddSingleton<CycleB>([](ServiceProvider& provider) {
        provider.GetRequiredService<CycleA>();
        return std::make_shared<CycleB>();
    });
    ServiceProvider provider(std::move(services));
    EXPECT_THROW(provider.GetRequiredService<CycleA>(), InvalidOperationError);
    EXPECT_FALSE(provider.IsCreated<CycleA>());
}

TEST(ServiceProviderTest, FailingFactoryLeavesRowUncreatedAndCanBeRetried) {
    int calls = 0;
    ServiceCollection services;
    services.AddSingleton<Ready>([&calls](ServiceProvider&) -> std::shared_ptr<Ready> {
        if (++calls == 1) {
            throw std::runtime_error("first try fails");
        }
        return std::make_shared<Ready>();
    });
    ServiceProvider provider(std::move(services));
    EXPECT_THROW(provider.GetRequiredService<Ready>(), std::runtime_error);
    EXPECT_FALSE(provider.IsCreated<Ready>());
    auto second = provider.GetRequiredService<Ready>();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(provider.GetRequiredService<Ready>(), second);
    EXPECT_EQ(calls, 2);
}

class AppServicesTest : public velquist::testsupport::ExpectNoQtWarnings {};

TEST_F(AppServicesTest, RegistrationsInOrderWithInstanceRowsBuiltAndLazyRowsNot) {
    QQmlEngine engine;
    ServiceCollection services;
    velquist::App::ConfigureServices(services, engine, velquist::testsupport::TestProgramFolder());

    const std::vector<std::type_index> expected{
        typeid(velquist::services::LoggerFactory),
        typeid(velquist::services::PowerPlanService),
        typeid(velquist::services::VirtualMemoryService),
        typeid(velquist::services::DeploymentSettings),
        typeid(velquist::services::ColorMenuRestoreService),
        typeid(velquist::services::NavigationService),
        typeid(velquist::services::HttpClient),
        typeid(velquist::viewmodels::MainViewModel),
        typeid(velquist::viewmodels::MainWindowViewModel),
        typeid(velquist::viewmodels::DashboardViewModel),
        typeid(velquist::viewmodels::VideoDriverViewModel),
        typeid(velquist::viewmodels::PowerViewModel),
        typeid(velquist::viewmodels::RuntimeLibraryViewModel),
        typeid(velquist::viewmodels::AboutWindowViewModel),
        typeid(velquist::viewmodels::SmartAppControlViewModel),
        typeid(velquist::viewmodels::FireWallViewModel),
        typeid(velquist::viewmodels::NetworkAdapterViewModel),
        typeid(velquist::viewmodels::YellowPointViewModel),
        typeid(velquist::viewmodels::ColorMenuRestoreViewModel),
        typeid(velquist::views::MainView),
        typeid(velquist::views::MainWindow),
        typeid(velquist::messagebox::IMessageBoxService),
        typeid(velquist::notifications::NotificationManager),
        typeid(velquist::views::DashboardView),
        typeid(velquist::views::VideoDriverView),
        typeid(velquist::views::PowerView),
        typeid(velquist::views::RuntimeLibraryView),
        typeid(velquist::views::SmartAppControlView),
        typeid(velquist::views::FireWallView),
        typeid(velquist::views::NetworkAdapterView),
        typeid(velquist::views::YellowPointView),
        typeid(velquist::views::ColorMenuRestoreView),
    };
    EXPECT_EQ(services.Order(), expected);

    ServiceProvider provider(std::move(services));
    EXPECT_TRUE(provider.IsCreated<velquist::views::MainWindow>());
    EXPECT_TRUE(provider.IsCreated<velquist::messagebox::IMessageBoxService>());
    EXPECT_TRUE(provider.IsCreated<velquist::notifications::NotificationManager>());
    EXPECT_FALSE(provider.IsCreated<velquist::services::HttpClient>());
    EXPECT_FALSE(provider.IsCreated<velquist::viewmodels::MainViewModel>());
    EXPECT_FALSE(provider.IsCreated<velquist::views::MainView>());
    // The adapter search starts with the page, not with the program.
    EXPECT_FALSE(provider.IsCreated<velquist::viewmodels::NetworkAdapterViewModel>());
    // So does the graphics driver's recommendation request.
    EXPECT_FALSE(provider.IsCreated<velquist::viewmodels::VideoDriverViewModel>());
    // So does the power page's read, with its services.
    EXPECT_FALSE(provider.IsCreated<velquist::viewmodels::PowerViewModel>());
    EXPECT_FALSE(provider.IsCreated<velquist::services::PowerPlanService>());
    EXPECT_FALSE(provider.IsCreated<velquist::viewmodels::RuntimeLibraryViewModel>());

    auto window = provider.GetRequiredService<velquist::views::MainWindow>();
    auto messageBox = std::dynamic_pointer_cast<velquist::messagebox::MessageBoxService>(
        provider.GetRequiredService<velquist::messagebox::IMessageBoxService>());
    ASSERT_NE(messageBox, nullptr);
    EXPECT_EQ(messageBox->Owner(), window->Window());

    // The toasts live on the main window.
    auto notifications = provider.GetRequiredService<velquist::notifications::NotificationManager>();
    ASSERT_NE(notifications->Overlay(), nullptr);
    EXPECT_EQ(notifications->Overlay()->window(), window->Window());
    EXPECT_EQ(notifications->MaxItems(), 3);

    // Resolving the main view model brings its HTTP client along.
    auto mainViewModel = provider.GetRequiredService<velquist::viewmodels::MainViewModel>();
    EXPECT_TRUE(provider.IsCreated<velquist::services::HttpClient>());
    EXPECT_EQ(mainViewModel->InnerEmailDomain().left(1), QStringLiteral("@"));
}

} // namespace
