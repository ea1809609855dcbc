#pragma once
#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "Models/ObjectListModel.h"
#include "Services/Logging.h"
#include "ViewModels/RelayCommand.h"
#include "ViewModels/ViewModelBase.h"

namespace velquist::services {
class HttpClient;
class NavigationService;
}
namespace velquist::notifications {
class NotificationManager;
}

namespace velquist::viewmodels {

// The view model of the main view: the sidebar's page list, the header-bar
// menus (theme, language, server region), the theme switch, the About command
// and the staff sign-in state. The sign-in commands report themselves not
// executable until their work lands.
class MainViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(velquist::models::ObjectListModel* TabItems READ TabItems CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* MenuItems READ MenuItems CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* LangItems READ LangItems CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* NetworkItems READ NetworkItems CONSTANT)
    Q_PROPERTY(bool ToggleThemeCommandCanExecute READ ToggleThemeCommandCanExecute CONSTANT)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* SelectLocaleCommand READ SelectLocaleCommand CONSTANT)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* SelectNetworkCommand READ SelectNetworkCommand CONSTANT)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* SelectThemeCommand READ SelectThemeCommand CONSTANT)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* FollowSystemThemeCommand READ FollowSystemThemeCommand CONSTANT)
    Q_PROPERTY(bool OpenAboutWindowCommandCanExecute READ OpenAboutWindowCommandCanExecute CONSTANT)
    Q_PROPERTY(bool IsInnerToolsSignedIn READ IsInnerToolsSignedIn NOTIFY IsInnerToolsSignedInChanged)
    Q_PROPERTY(QString InnerLoginEmail READ InnerLoginEmail WRITE SetInnerLoginEmail NOTIFY InnerLoginEmailChanged)
    Q_PROPERTY(QString InnerLoginCode READ InnerLoginCode WRITE SetInnerLoginCode NOTIFY InnerLoginCodeChanged)
    Q_PROPERTY(QString InnerEmailDomain READ InnerEmailDomain CONSTANT)
    Q_PROPERTY(QString InnerLoginAddress READ InnerLoginAddress NOTIFY InnerLoginEmailChanged)
    Q_PROPERTY(QString InnerLoginStatus READ InnerLoginStatus NOTIFY InnerLoginStatusChanged)
    Q_PROPERTY(QString RequestInnerLoginCodeButtonText READ RequestInnerLoginCodeButtonText CONSTANT)
    Q_PROPERTY(bool RequestInnerLoginCodeCommandCanExecute READ RequestInnerLoginCodeCommandCanExecute CONSTANT)
    Q_PROPERTY(bool SignInInnerToolsCommandCanExecute READ SignInInnerToolsCommandCanExecute CONSTANT)
    Q_PROPERTY(bool SignOutInnerToolsCommandCanExecute READ SignOutInnerToolsCommandCanExecute CONSTANT)
public:
    // The languages of the language menu: culture code and the language's own name.
    static const std::vector<std::pair<QString, QString>>& Languages();

    MainViewModel(std::shared_ptr<logging::Logger> logger, std::shared_ptr<services::NavigationService> navigation,
                  std::shared_ptr<notifications::NotificationManager> notificationManager,
                  std::shared_ptr<services::HttpClient> httpClient, QString innerEmailDomain);

    models::ObjectListModel* TabItems() const { return _tabItems; }
    models::ObjectListModel* MenuItems() const { return _menuItems; }
    models::ObjectListModel* LangItems() const { return _langItems; }
    models::ObjectListModel* NetworkItems() const { return _networkItems; }

    bool ToggleThemeCommandCanExecute() const { return true; }
    Q_INVOKABLE void ToggleThemeCommand();

    RelayCommand* SelectLocaleCommand();
    RelayCommand* SelectNetworkCommand();
    RelayCommand* SelectThemeCommand();
    RelayCommand* FollowSystemThemeCommand();

    // The commands' bodies. A parameter of the wrong kind does nothing.
    void SelectLocale(const QVariant& parameter);
    void SelectNetwork(const QVariant& parameter);
    void SelectTheme(const QVariant& parameter);
    void FollowSystemTheme();
    void ToggleTheme();

    bool OpenAboutWindowCommandCanExecute() const { return true; }
    Q_INVOKABLE void OpenAboutWindowCommand();
    // Sends the empty text with the token "AboutWindow"; the main window opens
    // the About window.
    void OpenAboutWindow();

    bool IsInnerToolsSignedIn() const { return _isInnerToolsSignedIn; }
    QString InnerLoginEmail() const { return _innerLoginEmail; }
    void SetInnerLoginEmail(const QString& value);
    QString InnerLoginCode() const { return _innerLoginCode; }
    void SetInnerLoginCode(const QString& value);
    QString InnerEmailDomain() const { return _innerEmailDomain; }
    QString InnerLoginAddress() const { return _innerLoginEmail.trimmed() + _innerEmailDomain; }
    QString InnerLoginStatus() const { return _innerLoginStatus; }
    // A text key while no cool-down runs; the view looks it up.
    QString RequestInnerLoginCodeButtonText() const { return QStringLiteral("InnerLogin.RequestCode"); }
    bool RequestInnerLoginCodeCommandCanExecute() const { return false; }
    bool SignInInnerToolsCommandCanExecute() const { return false; }
    bool SignOutInnerToolsCommandCanExecute() const { return false; }

    // The staff entries are added by the sign-in.
    void InitMenu();
    void InitTabs();

signals:
    void IsInnerToolsSignedInChanged();
    void InnerLoginEmailChanged();
    void InnerLoginCodeChanged();
    void InnerLoginStatusChanged();

private:
    template <class TView>
    void AddPage(const QString& header);
    void AddHeader(const QString& header);
    RelayCommand* LazyCommand(RelayCommand*& command, const char* name, RelayCommand::Action action);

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

    bool _innerToolTabsAdded = false;
    bool _isInnerToolsSignedIn = false;
    QString _innerLoginEmail;
    QString _innerLoginCode;
    QString _innerEmailDomain;
    QString _innerLoginStatus;
};

} // namespace velquist::viewmodels
