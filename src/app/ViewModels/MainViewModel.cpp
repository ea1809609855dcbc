#include "ViewModels/MainViewModel.h"

#include "Events/Messenger.h"
#include "Threading/CommandGuard.h"

namespace velquist::viewmodels {

MainViewModel::MainViewModel(std::shared_ptr<logging::Logger> logger,
                             std::shared_ptr<notifications::NotificationManager> notificationManager,
                             std::shared_ptr<services::HttpClient> httpClient, QString innerEmailDomain)
    : _logger(std::move(logger)), _notificationManager(std::move(notificationManager)),
      _httpClient(std::move(httpClient)), _tabItems(new models::ObjectListModel(this)),
      _menuItems(new models::ObjectListModel(this)), _langItems(new models::ObjectListModel(this)),
      _networkItems(new models::ObjectListModel(this)), _innerEmailDomain(std::move(innerEmailDomain)) {}

void MainViewModel::OpenAboutWindowCommand() {
    threading::Guarded(_logger, "OpenAboutWindow", [this] { OpenAboutWindow(); });
}

void MainViewModel::OpenAboutWindow() {
    events::Messenger::Default().Send(QString(), QStringLiteral("AboutWindow"));
}

void MainViewModel::SetInnerLoginEmail(const QString& value) {
    SetProperty(_innerLoginEmail, value, "InnerLoginEmail", &MainViewModel::InnerLoginEmailChanged);
}

void MainViewModel::SetInnerLoginCode(const QString& value) {
    SetProperty(_innerLoginCode, value, "InnerLoginCode", &MainViewModel::InnerLoginCodeChanged);
}

} // namespace velquist::viewmodels
