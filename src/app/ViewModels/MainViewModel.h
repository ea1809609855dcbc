#pragma once
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QFuture>
#include <QPromise>
#include <QString>

#include "velquist/core/Models/NetworkEnum.h"
#include "Models/ObjectListModel.h"
#include "velquist/core/Services/Logging.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/RelayCommand.h"
#include "ViewModels/ViewModelBase.h"

class QTimer;

namespace velquist::services {
class HttpClient;
class NavigationService;
struct HttpResponse;
} // namespace velquist::services
namespace velquist::notifications {
class NotificationManager;
}

namespace velquist::viewmodels {

// Where the staff sign-in sends its requests, and its two clocks.
struct InnerLoginOptions {
    // The web API server of each region: "https://host" without a trailing "/".
    // Plain "http://" is refused unless the host is a loopback address.
    std::string ApiServerChina;
    std::string ApiServerUSEast;
    std::string ApiServerSouthEast;
    // A limit for each request; without one the shared client's 100 s apply.
    std::optional<std::chrono::milliseconds> RequestTimeout;
    // One step of the countdown before another code may be requested.
    std::chrono::milliseconds CooldownStep{1000};
};

// The view model of the main view: the sidebar's page list, the header-bar
// menus (theme, language, server region), the theme switch, the About command
// and the staff sign-in (account, e-mail code, sign-in and sign-out).
class MainViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(velquist::models::ObjectListModel* TabItems READ TabItems CONSTANT FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* MenuItems READ MenuItems CONSTANT FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* LangItems READ LangItems CONSTANT FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* NetworkItems READ NetworkItems CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* ToggleThemeCommand READ ToggleThemeCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* SelectLocaleCommand READ SelectLocaleCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* SelectNetworkCommand READ SelectNetworkCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* SelectThemeCommand READ SelectThemeCommand CONSTANT FINAL)
    Q_PROPERTY(
        velquist::viewmodels::RelayCommand* FollowSystemThemeCommand READ FollowSystemThemeCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* OpenAboutWindowCommand READ OpenAboutWindowCommand CONSTANT FINAL)
    Q_PROPERTY(bool IsInnerToolsSignedIn READ IsInnerToolsSignedIn NOTIFY IsInnerToolsSignedInChanged FINAL)
    Q_PROPERTY(bool IsInnerLoginBusy READ IsInnerLoginBusy NOTIFY IsInnerLoginBusyChanged FINAL)
    Q_PROPERTY(bool InnerLoginCodeRequested READ InnerLoginCodeRequested NOTIFY InnerLoginCodeRequestedChanged FINAL)
    Q_PROPERTY(int InnerLoginCodeCooldownSeconds READ InnerLoginCodeCooldownSeconds NOTIFY
                   InnerLoginCodeCooldownSecondsChanged FINAL)
    Q_PROPERTY(
        QString InnerLoginEmail READ InnerLoginEmail WRITE SetInnerLoginEmail NOTIFY InnerLoginEmailChanged FINAL)
    Q_PROPERTY(QString InnerLoginCode READ InnerLoginCode WRITE SetInnerLoginCode NOTIFY InnerLoginCodeChanged FINAL)
    Q_PROPERTY(QString InnerEmailDomain READ InnerEmailDomain CONSTANT FINAL)
    Q_PROPERTY(QString InnerLoginAddress READ InnerLoginAddress NOTIFY InnerLoginAddressChanged FINAL)
    Q_PROPERTY(QString InnerLoginStatus READ InnerLoginStatus NOTIFY InnerLoginStatusChanged FINAL)
    Q_PROPERTY(QString RequestInnerLoginCodeButtonText READ RequestInnerLoginCodeButtonText NOTIFY
                   RequestInnerLoginCodeButtonTextChanged FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* RequestInnerLoginCodeCommand READ RequestInnerLoginCodeCommand
                   CONSTANT FINAL)
    Q_PROPERTY(
        velquist::viewmodels::AsyncRelayCommand* SignInInnerToolsCommand READ SignInInnerToolsCommand CONSTANT FINAL)
    Q_PROPERTY(
        velquist::viewmodels::RelayCommand* SignOutInnerToolsCommand READ SignOutInnerToolsCommand CONSTANT FINAL)
public:
    // The languages of the language menu: culture code and the language's own name.
    static const std::vector<std::pair<QString, QString>>& Languages();

    MainViewModel(std::shared_ptr<logging::Logger> logger, std::shared_ptr<services::NavigationService> navigation,
                  std::shared_ptr<notifications::NotificationManager> notificationManager,
                  std::shared_ptr<services::HttpClient> httpClient, QString innerEmailDomain,
                  InnerLoginOptions innerLogin = {});
    ~MainViewModel() override;

    models::ObjectListModel* TabItems() const { return _tabItems; }
    models::ObjectListModel* MenuItems() const { return _menuItems; }
    models::ObjectListModel* LangItems() const { return _langItems; }
    models::ObjectListModel* NetworkItems() const { return _networkItems; }

    // The commands, each made on its first read and kept.
    RelayCommand* ToggleThemeCommand();
    RelayCommand* SelectLocaleCommand();
    RelayCommand* SelectNetworkCommand();
    RelayCommand* SelectThemeCommand();
    RelayCommand* FollowSystemThemeCommand();
    RelayCommand* OpenAboutWindowCommand();
    AsyncRelayCommand* RequestInnerLoginCodeCommand();
    AsyncRelayCommand* SignInInnerToolsCommand();
    RelayCommand* SignOutInnerToolsCommand();

    // The commands' bodies. A parameter of the wrong kind does nothing.
    void SelectLocale(const QVariant& parameter);
    void SelectNetwork(const QVariant& parameter);
    void SelectTheme(const QVariant& parameter);
    void FollowSystemTheme();
    void ToggleTheme();

    // Sends the empty text with the token "AboutWindow"; the main window opens
    // the About window.
    void OpenAboutWindow();

    // The staff sign-in. All of it runs on the UI thread; only the requests
    // themselves run on the worker pool.
    bool IsInnerToolsSignedIn() const { return _isInnerToolsSignedIn; }
    bool IsInnerLoginBusy() const { return _isInnerLoginBusy; }
    bool InnerLoginCodeRequested() const { return _innerLoginCodeRequested; }
    int InnerLoginCodeCooldownSeconds() const { return _innerLoginCodeCooldownSeconds; }
    QString InnerLoginEmail() const { return _innerLoginEmail; }
    // Typing or pasting a whole address keeps only the part before the "@".
    // Any change of the account withdraws a requested code.
    void SetInnerLoginEmail(const QString& value);
    QString InnerLoginCode() const { return _innerLoginCode; }
    void SetInnerLoginCode(const QString& value);
    // The staff e-mail suffix, "@" and the domain.
    QString InnerEmailDomain() const { return _innerEmailDomain; }
    QString InnerLoginAddress() const { return _innerLoginEmail.trimmed() + _innerEmailDomain; }
    QString InnerLoginStatus() const { return _innerLoginStatus; }
    // "Get code" in the current language, or the seconds left ("30s").
    QString RequestInnerLoginCodeButtonText() const;

    bool CanRequestInnerLoginCode() const;
    bool CanSignInInnerTools() const;
    bool CanSignOutInnerTools() const { return _isInnerToolsSignedIn; }

    // The commands' bodies. The futures finish once the outcome is shown.
    QFuture<void> RequestInnerLoginCode();
    QFuture<void> SignInInnerTools();
    void SignOutInnerTools();
    // Counts InnerLoginCodeCooldownSeconds down from 30, one step at a time.
    QFuture<void> StartInnerLoginCodeCooldownAsync();
    void RefreshInnerLoginState();

    // Whether the account part of an address is acceptable: not blank, and
    // trimmed only of A-Z, a-z, 0-9 and "._%+-".
    static bool IsValidEmailPrefix(const QString& value);
    // The value escaped for the inside of a JSON string: '"', '&', '\'', '+',
    // '<', '>', '`', control characters and everything beyond ASCII as \uXXXX,
    // with the short forms for backslash, \n, \r, \t, \b and \f. A null
    // value is an ArgumentError.
    static QString Json(const QString& value);
    // The text of key in the current culture; fallback only before the string
    // tables are registered.
    static QString T(const QString& key, const QString& fallback);

    // The web API server of the region.
    std::string GetInnerLoginHost(models::NetworkEnum region) const;
    // Posts the JSON text to the API server of the region in force at the
    // moment of sending. Runs on the worker pool; the future carries the
    // response whatever its status, or the failure to send or receive.
    QFuture<services::HttpResponse> PostInnerLoginJsonAsync(const QString& path, const QString& json) const;

    // The staff entries are added by the sign-in.
    void InitMenu();
    void InitTabs();
    // Appends the staff group at the end of the page list, once.
    void AddInnerToolTabs();
    // Removes every entry of the staff group.
    void RemoveInnerToolTabs();

signals:
    void IsInnerToolsSignedInChanged();
    void IsInnerLoginBusyChanged();
    void InnerLoginCodeRequestedChanged();
    void InnerLoginCodeCooldownSecondsChanged();
    void InnerLoginEmailChanged();
    void InnerLoginCodeChanged();
    void InnerLoginAddressChanged();
    void InnerLoginStatusChanged();
    void RequestInnerLoginCodeButtonTextChanged();

private:
    // The page's entry, titled with its title key.
    template <class TView>
    void AddPage(bool requiresInnerLogin = false);
    void AddHeader(const QString& header, bool requiresInnerLogin = false);
    void SetInnerLoginStatus(const QString& value);
    void SetInnerLoginCodeRequested(bool value);
    void SetIsInnerToolsSignedIn(bool value);
    void SetIsInnerLoginBusy(bool value);
    void SetInnerLoginCodeCooldownSeconds(int value);
    void OnCooldownStep();
    void RaiseComputed(const char* name, void (MainViewModel::*notify)());
    void LogInnerLoginFailure(std::exception_ptr error, const char* message) const;
    void ShowSuccessToast(const QString& message) const;
    // The outcomes of the two requests, on the UI thread.
    void OnInnerLoginCodeAnswered(const services::HttpResponse& response);
    void OnInnerLoginCodeFailed(std::exception_ptr error);
    void OnSignInAnswered(const services::HttpResponse& response);
    void OnSignInFailed(std::exception_ptr error);
    template <class TCommand>
    TCommand* LazyCommand(TCommand*& command, const char* name, typename TCommand::Action action,
                          typename TCommand::Predicate canExecute = {});

    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<services::NavigationService> _navigation;
    std::shared_ptr<notifications::NotificationManager> _notificationManager;
    std::shared_ptr<services::HttpClient> _httpClient;

    models::ObjectListModel* _tabItems;
    models::ObjectListModel* _menuItems;
    models::ObjectListModel* _langItems;
    models::ObjectListModel* _networkItems;

    RelayCommand* _selectLocaleCommand = nullptr;
    RelayCommand* _selectNetworkCommand = nullptr;
    RelayCommand* _selectThemeCommand = nullptr;
    RelayCommand* _followSystemThemeCommand = nullptr;
    RelayCommand* _toggleThemeCommand = nullptr;
    RelayCommand* _openAboutWindowCommand = nullptr;
    AsyncRelayCommand* _requestInnerLoginCodeCommand = nullptr;
    AsyncRelayCommand* _signInInnerToolsCommand = nullptr;
    RelayCommand* _signOutInnerToolsCommand = nullptr;

    bool _innerToolTabsAdded = false;
    bool _isInnerToolsSignedIn = false;
    bool _isInnerLoginBusy = false;
    bool _innerLoginCodeRequested = false;
    int _innerLoginCodeCooldownSeconds = 0;
    QString _innerLoginEmail;
    QString _innerLoginCode;
    QString _innerEmailDomain;
    QString _innerLoginStatus;
    InnerLoginOptions _innerLogin;
    QTimer* _cooldownTimer = nullptr;
    std::shared_ptr<QPromise<void>> _cooldownDone;
};

template <class TCommand>
TCommand* MainViewModel::LazyCommand(TCommand*& command, const char* name, typename TCommand::Action action,
                                     typename TCommand::Predicate canExecute) {
    if (command == nullptr) {
        command = new TCommand(_logger, QString::fromLatin1(name), std::move(action), std::move(canExecute), this);
    }
    return command;
}

} // namespace velquist::viewmodels
