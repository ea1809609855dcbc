// The staff sign-in of MainViewModel: account and code, the e-mail code
// request, sign-in and sign-out, and the countdown before another code.
#include <QQuickItem>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "Notifications/NotificationManager.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/Preferences.h"
#include "Threading/Background.h"
#include "ViewModels/MainViewModel.h"
#include "i18n/Localization.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/platform/Errors.h"

namespace velquist::viewmodels {

namespace {

constexpr int CooldownStartSeconds = 30;
constexpr std::chrono::milliseconds ToastTime{5000};

constexpr const char* CodeRequestPath = "api/user/getverifycationcode";
constexpr const char* SignInPath = "api/user/userlogin";
constexpr const char* CodeRequestFailedMessage = "Failed to request internal login verification code.";
constexpr const char* SignInFailedMessage = "Internal login failed.";

QString EmailRequiredText() {
    return MainViewModel::T(QStringLiteral("InnerLogin.EmailRequired"),
                            QStringLiteral("Enter your internal account to get a verification code."));
}

QString CodeSendFailedText() {
    return MainViewModel::T(QStringLiteral("InnerLogin.CodeSendFailed"),
                            QStringLiteral("Failed to request the verification code."));
}

QString SignInFailedText() {
    return MainViewModel::T(QStringLiteral("InnerLogin.SignInFailed"), QStringLiteral("Internal login failed."));
}

const std::string& HostFor(const InnerLoginOptions& options, models::NetworkEnum region) {
    switch (region) {
    case models::NetworkEnum::USEast:
        return options.ApiServerUSEast;
    case models::NetworkEnum::SouthEast:
        return options.ApiServerSouthEast;
    default:
        return options.ApiServerChina;
    }
}

bool IsLoopbackHost(const QString& host) {
    static const QRegularExpression ipv4Loopback(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    return host == QLatin1String("localhost") || host == QLatin1String("::1") || ipv4Loopback.match(host).hasMatch();
}

// The account and the code travel in the body: only HTTPS leaves the machine.
void CheckApiServer(const std::string& baseAddress) {
    const QUrl url(QString::fromStdString(baseAddress), QUrl::StrictMode);
    if (baseAddress.empty() || !url.isValid() || url.host().isEmpty()) {
        throw platform::ArgumentError("The web API server address is not an absolute URL.");
    }
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host()))) {
        return;
    }
    throw platform::InvalidOperationError("The web API server address must use HTTPS.");
}

} // namespace

MainViewModel::~MainViewModel() = default;

QString MainViewModel::T(const QString& key, const QString& fallback) {
    return QString::fromStdString(i18n::TextLookup::Default().Get(key.toStdString(), fallback.toStdString()));
}

bool MainViewModel::IsValidEmailPrefix(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    for (const QChar ch : trimmed) {
        const char16_t c = ch.unicode();
        const bool letterOrDigit = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit && c != u'.' && c != u'_' && c != u'%' && c != u'+' && c != u'-') {
            return false;
        }
    }
    return true;
}

QString MainViewModel::Json(const QString& value) {
    if (value.isNull()) {
        throw platform::ArgumentError("value: no text given.");
    }
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\\':
            escaped += QLatin1String("\\\\");
            break;
        case u'\n':
            escaped += QLatin1String("\\n");
            break;
        case u'\r':
            escaped += QLatin1String("\\r");
            break;
        case u'\t':
            escaped += QLatin1String("\\t");
            break;
        case u'\b':
            escaped += QLatin1String("\\b");
            break;
        case u'\f':
            escaped += QLatin1String("\\f");
            break;
        default:
            if (c < 0x20 || c >= 0x7F || c == u'"' || c == u'&' || c == u'\'' || c == u'+' || c == u'<' || c == u'>' ||
                c == u'`') {
                // Surrogate halves come one by one, as the escape wants them.
                escaped += QLatin1String("\\u") +
                           QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
            } else {
                escaped += ch;
            }
        }
    }
    return escaped;
}

std::string MainViewModel::GetInnerLoginHost(models::NetworkEnum region) const { return HostFor(_innerLogin, region); }

QFuture<services::HttpResponse> MainViewModel::PostInnerLoginJsonAsync(const QString& path, const QString& json) const {
    return threading::RunAsync([client = _httpClient, options = _innerLogin, path = path.toStdString(),
                                body = json.toUtf8().toStdString()]() mutable {
        if (!client) {
            throw platform::InvalidOperationError("No HTTP client is available.");
        }
        // The region in force at the moment of sending.
        const std::string& host = HostFor(options, services::Preferences::GetNetwork());
        CheckApiServer(host);
        services::HttpRequest request;
        request.Method = "POST";
        request.Url = host + "/" + path;
        request.Headers = {{"Content-Type", "application/json; charset=utf-8"}};
        request.Body = std::move(body);
        request.Timeout = options.RequestTimeout;
        services::HttpResponse response = client->Send(request);
        // Nothing of the answer is used but its status.
        response.Body.clear();
        return response;
    });
}

void MainViewModel::SetInnerLoginEmail(const QString& value) {
    SetProperty(_innerLoginEmail, value, "InnerLoginEmail", &MainViewModel::InnerLoginEmailChanged, [this] {
        const qsizetype at = _innerLoginEmail.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            SetInnerLoginEmail(_innerLoginEmail.left(at));
            return;
        }
        SetInnerLoginCodeRequested(false);
        SetInnerLoginCode(QString());
        SetInnerLoginStatus(EmailRequiredText());
        RefreshInnerLoginState();
    });
}

void MainViewModel::SetInnerLoginCode(const QString& value) {
    SetProperty(_innerLoginCode, value, "InnerLoginCode", &MainViewModel::InnerLoginCodeChanged,
                [this] { RefreshInnerLoginState(); });
}

void MainViewModel::SetInnerLoginStatus(const QString& value) {
    SetProperty(_innerLoginStatus, value, "InnerLoginStatus", &MainViewModel::InnerLoginStatusChanged);
}

void MainViewModel::SetInnerLoginCodeRequested(bool value) {
    SetProperty(_innerLoginCodeRequested, value, "InnerLoginCodeRequested",
                &MainViewModel::InnerLoginCodeRequestedChanged, [this] { RefreshInnerLoginState(); });
}

void MainViewModel::SetIsInnerToolsSignedIn(bool value) {
    SetProperty(_isInnerToolsSignedIn, value, "IsInnerToolsSignedIn", &MainViewModel::IsInnerToolsSignedInChanged,
                [this] { RefreshInnerLoginState(); });
}

void MainViewModel::SetIsInnerLoginBusy(bool value) {
    SetProperty(_isInnerLoginBusy, value, "IsInnerLoginBusy", &MainViewModel::IsInnerLoginBusyChanged,
                [this] { RefreshInnerLoginState(); });
}

void MainViewModel::SetInnerLoginCodeCooldownSeconds(int value) {
    SetProperty(_innerLoginCodeCooldownSeconds, value, "InnerLoginCodeCooldownSeconds",
                &MainViewModel::InnerLoginCodeCooldownSecondsChanged, [this] {
                    RaiseComputed("RequestInnerLoginCodeButtonText",
                                  &MainViewModel::RequestInnerLoginCodeButtonTextChanged);
                    RefreshInnerLoginState();
                });
}

void MainViewModel::RaiseComputed(const char* name, void (MainViewModel::*notify)()) {
    emit propertyChanged(QString::fromLatin1(name));
    (this->*notify)();
}

void MainViewModel::RefreshInnerLoginState() {
    RaiseComputed("InnerLoginAddress", &MainViewModel::InnerLoginAddressChanged);
    RaiseComputed("RequestInnerLoginCodeButtonText", &MainViewModel::RequestInnerLoginCodeButtonTextChanged);
    RequestInnerLoginCodeCommand()->NotifyCanExecuteChanged();
    SignInInnerToolsCommand()->NotifyCanExecuteChanged();
    SignOutInnerToolsCommand()->NotifyCanExecuteChanged();
}

QString MainViewModel::RequestInnerLoginCodeButtonText() const {
    if (_innerLoginCodeCooldownSeconds <= 0) {
        return T(QStringLiteral("InnerLogin.RequestCode"), QStringLiteral("Get code"));
    }
    return QString::number(_innerLoginCodeCooldownSeconds) + QLatin1Char('s');
}

bool MainViewModel::CanRequestInnerLoginCode() const {
    return !_isInnerToolsSignedIn && !_isInnerLoginBusy && _innerLoginCodeCooldownSeconds <= 0 &&
           IsValidEmailPrefix(_innerLoginEmail);
}

bool MainViewModel::CanSignInInnerTools() const {
    return !_isInnerToolsSignedIn && !_isInnerLoginBusy && _innerLoginCodeRequested &&
           IsValidEmailPrefix(_innerLoginEmail) && !_innerLoginCode.trimmed().isEmpty();
}

AsyncRelayCommand* MainViewModel::RequestInnerLoginCodeCommand() {
    return LazyCommand(
        _requestInnerLoginCodeCommand, "RequestInnerLoginCode",
        [this](const QVariant&) { return RequestInnerLoginCode(); }, [this] { return CanRequestInnerLoginCode(); });
}

AsyncRelayCommand* MainViewModel::SignInInnerToolsCommand() {
    return LazyCommand(
        _signInInnerToolsCommand, "SignInInnerTools", [this](const QVariant&) { return SignInInnerTools(); },
        [this] { return CanSignInInnerTools(); });
}

RelayCommand* MainViewModel::SignOutInnerToolsCommand() {
    return LazyCommand(
        _signOutInnerToolsCommand, "SignOutInnerTools", [this](const QVariant&) { SignOutInnerTools(); },
        [this] { return CanSignOutInnerTools(); });
}

void MainViewModel::LogInnerLoginFailure(std::exception_ptr error, const char* message) const {
    if (_logger) {
        threading::LogException(*_logger, error, message);
    }
}

void MainViewModel::ShowSuccessToast(const QString& message) const {
    if (_notificationManager) {
        _notificationManager->Show({QString(), message, notifications::NotificationType::Success, ToastTime});
    }
}

QFuture<void> MainViewModel::RequestInnerLoginCode() {
    SetIsInnerLoginBusy(true);
    SetInnerLoginStatus(
        T(QStringLiteral("InnerLogin.RequestingCode"), QStringLiteral("Requesting verification code...")));
    QFuture<services::HttpResponse> sent;
    try {
        const QString body = QStringLiteral("{\"email\":\"") + Json(InnerLoginAddress()) + QStringLiteral("\" }");
        sent = PostInnerLoginJsonAsync(QString::fromLatin1(CodeRequestPath), body);
    } catch (...) {
        OnInnerLoginCodeFailed(std::current_exception());
        return threading::Finished();
    }
    return threading::Then(
        sent, this, [this](const services::HttpResponse& response) { OnInnerLoginCodeAnswered(response); },
        [this](std::exception_ptr error) { OnInnerLoginCodeFailed(error); });
}

void MainViewModel::OnInnerLoginCodeAnswered(const services::HttpResponse& response) {
    if (response.IsSuccessStatusCode()) {
        SetInnerLoginCodeRequested(true);
        SetInnerLoginCode(QString());
        const QString sentText = T(QStringLiteral("InnerLogin.CodeSent"),
                                   QStringLiteral("The verification code has been sent. Please check your email."));
        SetInnerLoginStatus(sentText);
        ShowSuccessToast(sentText);
        StartInnerLoginCodeCooldownAsync();
    } else {
        SetInnerLoginStatus(CodeSendFailedText());
    }
    SetIsInnerLoginBusy(false);
}

void MainViewModel::OnInnerLoginCodeFailed(std::exception_ptr error) {
    LogInnerLoginFailure(error, CodeRequestFailedMessage);
    SetInnerLoginStatus(CodeSendFailedText());
    SetIsInnerLoginBusy(false);
}

QFuture<void> MainViewModel::SignInInnerTools() {
    SetIsInnerLoginBusy(true);
    SetInnerLoginStatus(T(QStringLiteral("InnerLogin.SigningIn"), QStringLiteral("Signing in...")));
    QFuture<services::HttpResponse> sent;
    try {
        // The code goes exactly as typed, blanks included.
        const QString body = QStringLiteral("{\"account\":\"") + Json(InnerLoginAddress()) +
                             QStringLiteral("\",\"password\":\"\",\"code\":\"") + Json(_innerLoginCode) +
                             QStringLiteral("\",\"loginType\":1}");
        sent = PostInnerLoginJsonAsync(QString::fromLatin1(SignInPath), body);
    } catch (...) {
        OnSignInFailed(std::current_exception());
        return threading::Finished();
    }
    return threading::Then(
        sent, this, [this](const services::HttpResponse& response) { OnSignInAnswered(response); },
        [this](std::exception_ptr error) { OnSignInFailed(error); });
}

void MainViewModel::OnSignInAnswered(const services::HttpResponse& response) {
    if (response.IsSuccessStatusCode()) {
        SetIsInnerToolsSignedIn(true);
        AddInnerToolTabs();
        SetInnerLoginStatus(i18n::FormatText(
            T(QStringLiteral("InnerLogin.SignedInFormat"), QStringLiteral("Signed in: {0}")), {InnerLoginAddress()}));
        ShowSuccessToast(
            T(QStringLiteral("InnerLogin.ToolsUnlocked"), QStringLiteral("Internal tools have been unlocked.")));
    } else {
        SetInnerLoginStatus(SignInFailedText());
    }
    SetIsInnerLoginBusy(false);
}

void MainViewModel::OnSignInFailed(std::exception_ptr error) {
    LogInnerLoginFailure(error, SignInFailedMessage);
    SetInnerLoginStatus(SignInFailedText());
    SetIsInnerLoginBusy(false);
}

void MainViewModel::SignOutInnerTools() {
    SetIsInnerToolsSignedIn(false);
    SetInnerLoginCodeRequested(false);
    SetInnerLoginCode(QString());
    RemoveInnerToolTabs();
    SetInnerLoginStatus(T(QStringLiteral("InnerLogin.SignedOut"), QStringLiteral("Signed out of internal login.")));
}

QFuture<void> MainViewModel::StartInnerLoginCodeCooldownAsync() {
    if (!_cooldownDone) {
        _cooldownDone = std::make_shared<QPromise<void>>();
        _cooldownDone->start();
    }
    QFuture<void> finished = _cooldownDone->future();
    if (_cooldownTimer == nullptr) {
        _cooldownTimer = new QTimer(this);
        _cooldownTimer->setTimerType(Qt::PreciseTimer);
        connect(_cooldownTimer, &QTimer::timeout, this, &MainViewModel::OnCooldownStep);
    }
    _cooldownTimer->setInterval(static_cast<int>(_innerLogin.CooldownStep.count()));
    SetInnerLoginCodeCooldownSeconds(CooldownStartSeconds);
    _cooldownTimer->start();
    return finished;
}

void MainViewModel::OnCooldownStep() {
    SetInnerLoginCodeCooldownSeconds(_innerLoginCodeCooldownSeconds - 1);
    if (_innerLoginCodeCooldownSeconds > 0) {
        return;
    }
    _cooldownTimer->stop();
    if (auto done = std::exchange(_cooldownDone, nullptr)) {
        done->finish();
    }
}

} // namespace velquist::viewmodels
