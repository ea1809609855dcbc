#include "ViewModels/MainViewModel.h"

#include <QCoreApplication>

#include "Events/Messenger.h"
#include "Events/NetworkChangedEvent.h"
#include "Services/NavigationService.h"
#include "velquist/core/Services/Preferences.h"
#include "Themes/Theme.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Utils/RegistryUtil.h"
#include "ViewModels/MenuItemViewModel.h"
#include "ViewModels/TabItemViewModel.h"
#include "Views/Pages.h"
#include "i18n/Localizer.h"
#include "velquist/core/i18n/TextLookup.h"

namespace velquist::viewmodels {

namespace {

constexpr const char* FallbackCulture = "en-US";

// Whether Smart App Control's policy value exists; it decides the page.
bool SmartAppControlPolicyExists() {
    return utils::RegistryUtil::ValueExists(platform::RegistryHive::LocalMachine,
                                            "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
                                            "VerifiedAndReputablePolicyState", platform::RegistryView::Registry64);
}

} // namespace

const std::vector<std::pair<QString, QString>>& MainViewModel::Languages() {
    static const std::vector<std::pair<QString, QString>> languages{
        {QStringLiteral("da-DK"), QStringLiteral("Dansk")},    {QStringLiteral("de-DE"), QStringLiteral("Deutsch")},
        {QStringLiteral("el"), QStringLiteral("Ελληνικά")},    {QStringLiteral("en-US"), QStringLiteral("English")},
        {QStringLiteral("es-ES"), QStringLiteral("Español")},  {QStringLiteral("fi-FI"), QStringLiteral("Suomi")},
        {QStringLiteral("fr-FR"), QStringLiteral("Français")}, {QStringLiteral("it-IT"), QStringLiteral("Italiano")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},      {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("ro"), QStringLiteral("Română")},      {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("zh-CN"), QStringLiteral("简体中文")}, {QStringLiteral("zh-TW"), QStringLiteral("繁體中文")},
    };
    return languages;
}

MainViewModel::MainViewModel(std::shared_ptr<logging::Logger> logger,
                             std::shared_ptr<services::NavigationService> navigation,
                             std::shared_ptr<notifications::NotificationManager> notificationManager,
                             std::shared_ptr<services::HttpClient> httpClient, QString innerEmailDomain,
                             InnerLoginOptions innerLogin)
    : _logger(std::move(logger)), _navigation(std::move(navigation)),
      _notificationManager(std::move(notificationManager)), _httpClient(std::move(httpClient)),
      _tabItems(new models::ObjectListModel(this)), _menuItems(new models::ObjectListModel(this)),
      _langItems(new models::ObjectListModel(this)), _networkItems(new models::ObjectListModel(this)),
      _innerEmailDomain(std::move(innerEmailDomain)),
      _innerLoginStatus(T(QStringLiteral("InnerLogin.EmailRequired"),
                          QStringLiteral("Enter your internal account to get a verification code."))),
      _innerLogin(std::move(innerLogin)) {
    InitMenu();
    InitTabs();
}

RelayCommand* MainViewModel::ToggleThemeCommand() {
    return LazyCommand(_toggleThemeCommand, "ToggleTheme", [this](const QVariant&) { ToggleTheme(); });
}

RelayCommand* MainViewModel::SelectLocaleCommand() {
    return LazyCommand(_selectLocaleCommand, "SelectLocale", [this](const QVariant& p) { SelectLocale(p); });
}

RelayCommand* MainViewModel::SelectNetworkCommand() {
    return LazyCommand(_selectNetworkCommand, "SelectNetwork", [this](const QVariant& p) { SelectNetwork(p); });
}

RelayCommand* MainViewModel::SelectThemeCommand() {
    return LazyCommand(_selectThemeCommand, "SelectTheme", [this](const QVariant& p) { SelectTheme(p); });
}

RelayCommand* MainViewModel::FollowSystemThemeCommand() {
    return LazyCommand(_followSystemThemeCommand, "FollowSystemTheme",
                       [this](const QVariant&) { FollowSystemTheme(); });
}

RelayCommand* MainViewModel::OpenAboutWindowCommand() {
    return LazyCommand(_openAboutWindowCommand, "OpenAboutWindow", [this](const QVariant&) { OpenAboutWindow(); });
}

void MainViewModel::InitMenu() {
    // Theme: "Auto" follows the system; the named variants build on Light or Dark.
    auto* theme = new MenuItemViewModel(QStringLiteral("MainView.Theme"), nullptr, {}, false, this);
    auto* themeItems = theme->EnsureItems();
    themeItems->Append(new MenuItemViewModel(QStringLiteral("Auto"), FollowSystemThemeCommand(), {}, false, theme));
    for (const char* variant : {"Aquatic", "Desert", "Dusk", "NightSky"}) {
        themeItems->Append(new MenuItemViewModel(QString::fromLatin1(variant), SelectThemeCommand(),
                                                 QString::fromLatin1(variant), false, theme));
    }
    _menuItems->Append(theme);

    const QString currentLanguage = QString::fromStdString(services::Preferences::GetLanguage(FallbackCulture));
    for (const auto& [code, name] : Languages()) {
        _langItems->Append(new MenuItemViewModel(name, SelectLocaleCommand(), code,
                                                 code.compare(currentLanguage, Qt::CaseInsensitive) == 0, this));
    }

    const models::NetworkEnum currentNetwork = services::Preferences::GetNetwork();
    const std::pair<models::NetworkEnum, const char*> regions[] = {{models::NetworkEnum::China, "China"},
                                                                   {models::NetworkEnum::USEast, "USEast"},
                                                                   {models::NetworkEnum::SouthEast, "SouthEast"}};
    for (const auto& [value, name] : regions) {
        _networkItems->Append(new MenuItemViewModel(QStringLiteral("MainView.NetworkServer_") + QLatin1String(name),
                                                    SelectNetworkCommand(), static_cast<int>(value),
                                                    value == currentNetwork, this));
    }
}

template <class TView>
void MainViewModel::AddPage(bool requiresInnerLogin) {
    std::weak_ptr<services::NavigationService> navigation = _navigation;
    _tabItems->Append(new TabItemViewModel(
        TView::Traits::TitleKey.toString(), false, requiresInnerLogin,
        [navigation]() -> QQuickItem* {
            auto service = navigation.lock();
            return service ? service->Create<TView>()->Item() : nullptr;
        },
        this));
}

void MainViewModel::AddHeader(const QString& header, bool requiresInnerLogin) {
    _tabItems->Append(new TabItemViewModel(header, true, requiresInnerLogin, {}, this));
}

void MainViewModel::InitTabs() {
    AddPage<views::DashboardView>();
    AddHeader(QStringLiteral("MainView.RuntimeEnvironmentAssistant"));
    AddPage<views::RuntimeLibraryView>();
    AddPage<views::VideoDriverView>();
    AddHeader(QStringLiteral("MainView.WindowsSettings"));
    AddPage<views::PowerView>();
    bool smartAppControl = false;
    threading::Guarded(_logger, "Reading the Smart App Control policy",
                       [&] { smartAppControl = SmartAppControlPolicyExists(); });
    if (smartAppControl) {
        AddPage<views::SmartAppControlView>();
    }
    AddPage<views::FireWallView>();
    AddPage<views::NetworkAdapterView>();
}

void MainViewModel::AddInnerToolTabs() {
    if (_innerToolTabsAdded) {
        return;
    }
    AddHeader(QStringLiteral("MainView.InnerTools"), true);
    AddPage<views::YellowPointView>(true);
    AddPage<views::ColorMenuRestoreView>(true);
    _innerToolTabsAdded = true;
}

void MainViewModel::RemoveInnerToolTabs() {
    for (int i = _tabItems->Count() - 1; i >= 0; --i) {
        auto* item = _tabItems->ItemAt<TabItemViewModel>(i);
        if (item != nullptr && item->RequiresInnerLogin()) {
            _tabItems->RemoveAt(i);
        }
    }
    _innerToolTabsAdded = false;
}

void MainViewModel::SelectLocale(const QVariant& parameter) {
    if (QCoreApplication::instance() == nullptr || parameter.metaType().id() != QMetaType::QString) {
        return;
    }
    const std::string culture = i18n::CanonicalCultureName(parameter.toString().toStdString());
    if (!services::Preferences::IsCultureName(culture)) {
        return;
    }
    if (auto* localizer = i18n::Localizer::Current()) {
        localizer->SetCulture(culture);
    }
    services::Preferences::Set("Language", culture);
}

void MainViewModel::SelectNetwork(const QVariant& parameter) {
    if (parameter.metaType().id() != QMetaType::Int) {
        return;
    }
    const int value = parameter.toInt();
    services::Preferences::SetNetwork(value);
    events::NetworkChangedEvent message;
    message.CurrentNetwork = static_cast<models::NetworkEnum>(value);
    events::Messenger::Default().Send(message);
}

void MainViewModel::SelectTheme(const QVariant& parameter) {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    auto* theme = themes::Theme::Instance();
    const QString key = parameter.metaType().id() == QMetaType::QString ? parameter.toString() : QString();
    theme->requestVariant(themes::Theme::VariantKeys().contains(key) ? key : QString());
    theme->setFollowSystem(false);
}

void MainViewModel::FollowSystemTheme() {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    themes::Theme::Instance()->setFollowSystem(true);
}

void MainViewModel::ToggleTheme() {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    auto* theme = themes::Theme::Instance();
    theme->requestVariant(theme->ActualVariant() == QLatin1String("Dark") ? QStringLiteral("Light")
                                                                          : QStringLiteral("Dark"));
    theme->setFollowSystem(false);
}

void MainViewModel::OpenAboutWindow() { events::Messenger::Default().Send(QString(), QStringLiteral("AboutWindow")); }

} // namespace velquist::viewmodels
