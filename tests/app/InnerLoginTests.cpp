// The staff sign-in of the main view model against a local server that plays
// the web API: code request, sign-in, sign-out, the countdown, the busy rules
// and the failures.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "AppTestSupport.h"
#include "LoopbackServer.h"
#include "Notifications/NotificationManager.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/Preferences.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/TabItemViewModel.h"
#include "Views/MainView.h"
#include "Views/MainWindow.h"
#include "velquist/platform/Errors.h"

using namespace std::chrono_literals;
using velquist::models::NetworkEnum;
using velquist::notifications::NotificationListModel;
using velquist::notifications::NotificationManager;
using velquist::notifications::NotificationType;
using velquist::services::Preferences;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::InnerLoginOptions;
using velquist::viewmodels::MainViewModel;
using velquist::viewmodels::TabItemViewModel;

namespace {

using velquist::testsupport::LogText;

constexpr const char* CodePath = "/api/user/getverifycationcode";
constexpr const char* LoginPath = "/api/user/userlogin";

struct ReceivedRequest {
    std::string Path;
    std::string Body;
    std::string ContentType;
};

// The maker's web API on 127.0.0.1: records every request and answers with the
// status set for its path; a held path answers only when released.
class FakeApi {
public:
    FakeApi() {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(_mutex);
                _requests.push_back({request.path, request.body, request.get_header_value("Content-Type")});
            }
            const bool code = request.path == CodePath;
            const auto until = std::chrono::steady_clock::now() + 10s;
            while ((code ? _holdCode.load() : _holdLogin.load()) && !_stopping &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(2ms);
            }
            response.status = code ? _codeStatus.load() : _loginStatus.load();
            if (response.status != 204) {
                response.set_content("{\"token\":\"server-answer-secret\"}", "application/json");
            }
        };
        _server.Post(CodePath, handler);
        _server.Post(LoginPath, handler);
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }

    ~FakeApi() {
        _stopping = true;
        _server.stop();
        _thread.join();
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
    int Port() const { return _port; }

    void SetCodeStatus(int status) { _codeStatus = status; }
    void SetLoginStatus(int status) { _loginStatus = status; }
    void HoldCode(bool hold) { _holdCode = hold; }
    void HoldLogin(bool hold) { _holdLogin = hold; }

    std::vector<ReceivedRequest> Requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    std::size_t Count() const { return Requests().size(); }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::atomic<int> _codeStatus{200};
    std::atomic<int> _loginStatus{200};
    std::atomic<bool> _holdCode{false};
    std::atomic<bool> _holdLogin{false};
    std::atomic<bool> _stopping{false};
    mutable std::mutex _mutex;
    std::vector<ReceivedRequest> _requests;
};

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class InnerLoginTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        Preferences::SetNetwork(0);
        notifications = std::make_shared<NotificationManager>();
        http = std::make_shared<velquist::services::HttpClient>();
        options.ApiServerChina = china.BaseUrl();
        options.ApiServerUSEast = usEast.BaseUrl();
        options.ApiServerSouthEast = "http://127.0.0.1:9";
        // Long steps keep the countdown at 30 unless a test shortens them.
        options.CooldownStep = 1h;
    }

    void TearDown() override {
        viewModel.reset();
        Preferences::SetNetwork(0);
        velquist::testsupport::ExpectNoQtWarnings::TearDown();
    }

    MainViewModel& Make() {
        viewModel = std::make_shared<MainViewModel>(velquist::logging::GetLogger("MainViewModel"), nullptr,
                                                    notifications, http, QStringLiteral("@example.invalid"), options);
        baseTabCount = viewModel->TabItems()->Count();
        return *viewModel;
    }

    // Until no request runs and both commands may run again.
    bool WaitIdle() {
        return WaitUntil(
            [&] {
                return !viewModel->IsInnerLoginBusy() && !viewModel->RequestInnerLoginCodeCommand()->IsRunning() &&
                       !viewModel->SignInInnerToolsCommand()->IsRunning();
            },
            15s);
    }

    // Requests a code for the account and waits for the answer.
    void RequestCode(const QString& account) {
        viewModel->SetInnerLoginEmail(account);
        ASSERT_TRUE(viewModel->RequestInnerLoginCodeCommand()->CanExecute());
        viewModel->RequestInnerLoginCodeCommand()->Execute();
        ASSERT_TRUE(WaitIdle());
    }

    void SignIn(const QString& code) {
        viewModel->SetInnerLoginCode(code);
        ASSERT_TRUE(viewModel->SignInInnerToolsCommand()->CanExecute());
        viewModel->SignInInnerToolsCommand()->Execute();
        ASSERT_TRUE(WaitIdle());
    }

    QStringList Headers() const {
        QStringList headers;
        for (int i = 0; i < viewModel->TabItems()->Count(); ++i) {
            headers << viewModel->TabItems()->ItemAt<TabItemViewModel>(i)->Header();
        }
        return headers;
    }

    int StaffEntries() const {
        int count = 0;
        for (int i = 0; i < viewModel->TabItems()->Count(); ++i) {
            count += viewModel->TabItems()->ItemAt<TabItemViewModel>(i)->RequiresInnerLogin() ? 1 : 0;
        }
        return count;
    }

    QString ToastMessage(int row) const {
        auto* items = notifications->Items();
        return items->data(items->index(row), NotificationListModel::MessageRole).toString();
    }

    FakeApi china;
    FakeApi usEast;
    InnerLoginOptions options;
    std::shared_ptr<NotificationManager> notifications;
    std::shared_ptr<velquist::services::HttpClient> http;
    std::shared_ptr<MainViewModel> viewModel;
    int baseTabCount = 0;
};

TEST(InnerLoginJsonTest, EscapesAsTheServerExpects) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("alice.b-c_d%9"), QStringLiteral("alice.b-c_d%9")},
        {QStringLiteral("a+b"), QStringLiteral("a\\u002Bb")},
        {QStringLiteral("\"&'<>`"), QStringLiteral("\\u0022\\u0026\\u0027\\u003C\\u003E\\u0060")},
        {QStringLiteral("\\\n\r\t\b\f"), QStringLiteral("\\\\\\n\\r\\t\\b\\f")},
        {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), QStringLiteral("\\u0001\\u001F\\u007F")},
        {QStringLiteral("é中"), QStringLiteral("\\u00E9\\u4E2D")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\\uD83D\\uDE00")},
        {QStringLiteral(" / ~{}"), QStringLiteral(" / ~{}")},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(MainViewModel::Json(input), expected) << input.toStdString();
    }
    EXPECT_THROW(MainViewModel::Json(QString()), velquist::platform::ArgumentError);
}

TEST(InnerLoginAccountTest, AccountPartRule) {
    const std::vector<std::pair<QString, bool>> cases = {
        {QString(), false},
        {QStringLiteral(""), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("alice"), true},
        {QStringLiteral("  alice \t"), true},
        {QStringLiteral("a.l_i%c+e-9"), true},
        {QStringLiteral("al ice"), false},
        {QStringLiteral("jörg"), false},
        {QStringLiteral("a@b"), false},
        {QStringLiteral("a\"b"), false},
    };
    for (const auto& [value, valid] : cases) {
        EXPECT_EQ(MainViewModel::IsValidEmailPrefix(value), valid) << value.toStdString();
    }
}

TEST_F(InnerLoginTest, StartsSignedOutWithTheAccountPrompt) {
    auto& vm = Make();
    EXPECT_FALSE(vm.IsInnerToolsSignedIn());
    EXPECT_FALSE(vm.InnerLoginCodeRequested());
    EXPECT_FALSE(vm.IsInnerLoginBusy());
    EXPECT_EQ(vm.InnerLoginCodeCooldownSeconds(), 0);
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Enter your internal account to get a verification code."));
    EXPECT_EQ(vm.RequestInnerLoginCodeButtonText(), QStringLiteral("Get code"));
    EXPECT_EQ(StaffEntries(), 0);
    EXPECT_FALSE(vm.RequestInnerLoginCodeCommand()->CanExecute());
    EXPECT_FALSE(vm.SignInInnerToolsCommand()->CanExecute());
    EXPECT_FALSE(vm.SignOutInnerToolsCommand()->CanExecute());
}

TEST_F(InnerLoginTest, HostFollowsTheRegion) {
    auto& vm = Make();
    EXPECT_EQ(vm.GetInnerLoginHost(NetworkEnum::China), china.BaseUrl());
    EXPECT_EQ(vm.GetInnerLoginHost(NetworkEnum::USEast), usEast.BaseUrl());
    EXPECT_EQ(vm.GetInnerLoginHost(NetworkEnum::SouthEast), "http://127.0.0.1:9");
    EXPECT_EQ(vm.GetInnerLoginHost(static_cast<NetworkEnum>(7)), china.BaseUrl());
}

TEST_F(InnerLoginTest, CodeRequestPostsTheAddressAndStartsTheCountdown) {
    auto& vm = Make();
    vm.SetInnerLoginEmail(QStringLiteral("  bob+lab "));
    ASSERT_TRUE(vm.RequestInnerLoginCodeCommand()->CanExecute());
    china.HoldCode(true);
    vm.RequestInnerLoginCodeCommand()->Execute();
    // While the request runs: busy, its status, and neither command can start.
    EXPECT_TRUE(vm.IsInnerLoginBusy());
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Requesting verification code..."));
    EXPECT_FALSE(vm.RequestInnerLoginCodeCommand()->CanExecute());
    EXPECT_FALSE(vm.SignInInnerToolsCommand()->CanExecute());
    china.HoldCode(false);
    ASSERT_TRUE(WaitIdle());

    const auto requests = china.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path, CodePath);
    EXPECT_EQ(requests[0].Body, "{\"email\":\"bob\\u002Blab@example.invalid\" }");
    EXPECT_EQ(requests[0].ContentType, "application/json; charset=utf-8");
    EXPECT_EQ(usEast.Count(), 0u);

    EXPECT_TRUE(vm.InnerLoginCodeRequested());
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("The verification code has been sent. Please check your email."));
    EXPECT_EQ(vm.InnerLoginCodeCooldownSeconds(), 30);
    EXPECT_EQ(vm.RequestInnerLoginCodeButtonText(), QStringLiteral("30s"));
    EXPECT_FALSE(vm.RequestInnerLoginCodeCommand()->CanExecute());
    EXPECT_FALSE(vm.IsInnerToolsSignedIn());

    // One success toast with an empty title.
    ASSERT_EQ(notifications->Items()->Count(), 1);
    EXPECT_EQ(notifications->Items()->TitleAt(0), QString());
    EXPECT_EQ(ToastMessage(0), vm.InnerLoginStatus());
    EXPECT_EQ(notifications->Items()->data(notifications->Items()->index(0), NotificationListModel::TypeRole).toInt(),
              static_cast<int>(NotificationType::Success));
}

TEST_F(InnerLoginTest, SignInAddsTheStaffGroupOnceAndSignOutRemovesIt) {
    options.CooldownStep = 1ms;
    auto& vm = Make();
    const QStringList before = Headers();
    RequestCode(QStringLiteral("carol"));
    SignIn(QStringLiteral(" 12 34 "));

    const auto requests = china.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Path, LoginPath);
    // The code goes as typed, blanks included.
    EXPECT_EQ(requests[1].Body,
              "{\"account\":\"carol@example.invalid\",\"password\":\"\",\"code\":\" 12 34 \",\"loginType\":1}");
    EXPECT_EQ(requests[1].ContentType, "application/json; charset=utf-8");

    EXPECT_TRUE(vm.IsInnerToolsSignedIn());
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Signed in: carol@example.invalid"));
    EXPECT_EQ(ToastMessage(notifications->Items()->Count() - 1), QStringLiteral("Internal tools have been unlocked."));
    EXPECT_TRUE(vm.SignOutInnerToolsCommand()->CanExecute());
    EXPECT_FALSE(vm.SignInInnerToolsCommand()->CanExecute());
    EXPECT_FALSE(vm.RequestInnerLoginCodeCommand()->CanExecute());

    QStringList expected = before;
    expected << QStringLiteral("MainView.InnerTools") << QStringLiteral("黄点检测")
             << QStringLiteral("ColorMenuRestore.Title");
    EXPECT_EQ(Headers(), expected);
    EXPECT_TRUE(viewModel->TabItems()->ItemAt<TabItemViewModel>(baseTabCount)->IsStatic());
    EXPECT_EQ(StaffEntries(), 3);
    vm.AddInnerToolTabs();
    EXPECT_EQ(Headers(), expected);

    vm.SignOutInnerToolsCommand()->Execute();
    EXPECT_FALSE(vm.IsInnerToolsSignedIn());
    EXPECT_FALSE(vm.InnerLoginCodeRequested());
    EXPECT_TRUE(vm.InnerLoginCode().isEmpty());
    EXPECT_EQ(vm.InnerLoginEmail(), QStringLiteral("carol"));
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Signed out of internal login."));
    EXPECT_EQ(Headers(), before);
    // The server is not told.
    EXPECT_EQ(china.Count(), 2u);

    // Signing in again brings the group back at the end, once.
    ASSERT_TRUE(WaitUntil([&] { return vm.InnerLoginCodeCooldownSeconds() == 0; }));
    RequestCode(QStringLiteral("carol"));
    SignIn(QStringLiteral("5678"));
    EXPECT_EQ(Headers(), expected);
    EXPECT_EQ(china.Count(), 4u);
}

struct StatusCase {
    int Status;
    bool Success;
};

TEST_F(InnerLoginTest, OnlyTwoHundredsCountAsSuccess) {
    options.CooldownStep = 1ms;
    auto& vm = Make();
    const std::string log = LogText();
    for (const StatusCase c :
         {StatusCase{400, false}, StatusCase{401, false}, StatusCase{500, false}, StatusCase{204, true}}) {
        SCOPED_TRACE(c.Status);
        ASSERT_TRUE(WaitUntil([&] { return vm.InnerLoginCodeCooldownSeconds() == 0; }));
        const int toasts = notifications->Items()->Count();
        china.SetCodeStatus(c.Status);
        vm.SetInnerLoginEmail(QString());
        RequestCode(QStringLiteral("dave"));
        EXPECT_EQ(vm.InnerLoginCodeRequested(), c.Success);
        EXPECT_EQ(vm.InnerLoginStatus(),
                  c.Success ? QStringLiteral("The verification code has been sent. Please check your email.")
                            : QStringLiteral("Failed to request the verification code."));
        EXPECT_EQ(notifications->Items()->Count(), c.Success ? std::min(toasts + 1, 3) : toasts);
        if (!c.Success) {
            // No countdown after a failure: the user may try again at once.
            EXPECT_EQ(vm.InnerLoginCodeCooldownSeconds(), 0);
            EXPECT_TRUE(vm.RequestInnerLoginCodeCommand()->CanExecute());
        }
    }

    for (const StatusCase c :
         {StatusCase{400, false}, StatusCase{401, false}, StatusCase{500, false}, StatusCase{204, true}}) {
        SCOPED_TRACE(c.Status);
        china.SetLoginStatus(c.Status);
        SignIn(QStringLiteral("0000"));
        EXPECT_EQ(vm.IsInnerToolsSignedIn(), c.Success);
        EXPECT_EQ(StaffEntries(), c.Success ? 3 : 0);
        if (!c.Success) {
            EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Internal login failed."));
            // The code stays in the box for another try.
            EXPECT_EQ(vm.InnerLoginCode(), QStringLiteral("0000"));
            EXPECT_TRUE(vm.InnerLoginCodeRequested());
        }
    }
    // A bad status is no failure to send: nothing is logged.
    EXPECT_EQ(LogText().size(), log.size());
}

TEST_F(InnerLoginTest, SilentServerFailsWithinTheLimitAndIsLoggedWithoutSecrets) {
    options.RequestTimeout = 150ms;
    auto& vm = Make();
    const std::string before = LogText();
    china.HoldCode(true);
    vm.SetInnerLoginEmail(QStringLiteral("erin.secret"));
    vm.RequestInnerLoginCodeCommand()->Execute();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Failed to request the verification code."));
    EXPECT_FALSE(vm.InnerLoginCodeRequested());
    EXPECT_EQ(vm.InnerLoginCodeCooldownSeconds(), 0);
    EXPECT_EQ(notifications->Items()->Count(), 0);
    EXPECT_TRUE(vm.RequestInnerLoginCodeCommand()->CanExecute());
    china.HoldCode(false);

    // Sign in against a silent server as well.
    RequestCode(QStringLiteral("erin.secret"));
    ASSERT_TRUE(vm.InnerLoginCodeRequested());
    china.HoldLogin(true);
    SignIn(QStringLiteral("code-981"));
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Internal login failed."));
    EXPECT_FALSE(vm.IsInnerToolsSignedIn());
    EXPECT_EQ(StaffEntries(), 0);
    china.HoldLogin(false);

    const std::string added = LogText().substr(before.size());
    EXPECT_EQ(Occurrences(added, "Failed to request internal login verification code."), 1u) << added;
    EXPECT_EQ(Occurrences(added, "Internal login failed."), 1u) << added;
    EXPECT_NE(added.find("time-out"), std::string::npos) << added;
    EXPECT_NE(added.find(" Error "), std::string::npos) << added;
    for (const char* secret : {"erin.secret", "code-981", "server-answer-secret"}) {
        EXPECT_EQ(added.find(secret), std::string::npos) << secret;
    }
}

TEST_F(InnerLoginTest, CountdownShowsTheSecondsOnTheButton) {
    options.CooldownStep = 5ms;
    auto& vm = Make();
    QStringList texts;
    QObject::connect(&vm, &MainViewModel::InnerLoginCodeCooldownSecondsChanged, &vm,
                     [&] { texts << vm.RequestInnerLoginCodeButtonText(); });
    QStringList labels;
    QObject::connect(&vm, &MainViewModel::RequestInnerLoginCodeButtonTextChanged, &vm,
                     [&] { labels << vm.RequestInnerLoginCodeButtonText(); });
    RequestCode(QStringLiteral("frank"));
    ASSERT_TRUE(WaitUntil([&] { return vm.InnerLoginCodeCooldownSeconds() == 0; }));

    QStringList expected;
    for (int s = 30; s >= 1; --s) {
        expected << QStringLiteral("%1s").arg(s);
    }
    expected << QStringLiteral("Get code");
    EXPECT_EQ(texts, expected);
    // The button text is announced on every step.
    for (const QString& text : expected) {
        EXPECT_TRUE(labels.contains(text)) << text.toStdString();
    }
    EXPECT_TRUE(vm.RequestInnerLoginCodeCommand()->CanExecute());
}

TEST_F(InnerLoginTest, DuringTheCountdownACodeCanBeUsedButNoNewOneRequested) {
    auto& vm = Make();
    RequestCode(QStringLiteral("gina"));
    ASSERT_EQ(vm.InnerLoginCodeCooldownSeconds(), 30);
    vm.SetInnerLoginCode(QStringLiteral("1111"));
    EXPECT_TRUE(vm.SignInInnerToolsCommand()->CanExecute());
    EXPECT_FALSE(vm.RequestInnerLoginCodeCommand()->CanExecute());
    vm.RequestInnerLoginCodeCommand()->Execute();
    EXPECT_FALSE(vm.IsInnerLoginBusy());

    // Another account withdraws the code; the countdown goes on.
    vm.SetInnerLoginEmail(QStringLiteral("hank"));
    EXPECT_FALSE(vm.InnerLoginCodeRequested());
    EXPECT_TRUE(vm.InnerLoginCode().isEmpty());
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Enter your internal account to get a verification code."));
    EXPECT_EQ(vm.InnerLoginCodeCooldownSeconds(), 30);
    EXPECT_FALSE(vm.RequestInnerLoginCodeCommand()->CanExecute());
    EXPECT_FALSE(vm.SignInInnerToolsCommand()->CanExecute());
    EXPECT_EQ(china.Count(), 1u);
}

TEST_F(InnerLoginTest, PastedAddressKeepsTheAccountAndWithdrawsTheCode) {
    auto& vm = Make();
    RequestCode(QStringLiteral("ivy"));
    vm.SetInnerLoginCode(QStringLiteral("4242"));
    ASSERT_TRUE(vm.InnerLoginCodeRequested());
    vm.SetInnerLoginEmail(QStringLiteral("ivy@example.invalid"));
    EXPECT_EQ(vm.InnerLoginEmail(), QStringLiteral("ivy"));
    EXPECT_FALSE(vm.InnerLoginCodeRequested());
    EXPECT_TRUE(vm.InnerLoginCode().isEmpty());
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Enter your internal account to get a verification code."));
    EXPECT_EQ(vm.InnerLoginAddress(), QStringLiteral("ivy@example.invalid"));

    vm.SetInnerLoginEmail(QStringLiteral("@other"));
    EXPECT_EQ(vm.InnerLoginEmail(), QString());
}

TEST_F(InnerLoginTest, BadInputSendsNothing) {
    auto& vm = Make();
    for (const QString& account : {QString(), QStringLiteral("   "), QStringLiteral("a b"), QStringLiteral("zoë")}) {
        vm.SetInnerLoginEmail(account);
        EXPECT_FALSE(vm.RequestInnerLoginCodeCommand()->CanExecute()) << account.toStdString();
        vm.RequestInnerLoginCodeCommand()->Execute();
        EXPECT_FALSE(vm.IsInnerLoginBusy());
    }
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Enter your internal account to get a verification code."));

    RequestCode(QStringLiteral("jack"));
    for (const QString& code : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
        vm.SetInnerLoginCode(code);
        EXPECT_FALSE(vm.SignInInnerToolsCommand()->CanExecute()) << code.toStdString();
        vm.SignInInnerToolsCommand()->Execute();
        EXPECT_FALSE(vm.IsInnerLoginBusy());
    }
    EXPECT_EQ(china.Count(), 1u);
    EXPECT_FALSE(vm.IsInnerToolsSignedIn());
}

TEST_F(InnerLoginTest, DoubleClicksStartOneRequest) {
    auto& vm = Make();
    vm.SetInnerLoginEmail(QStringLiteral("kim"));
    china.HoldCode(true);
    vm.RequestInnerLoginCodeCommand()->Execute();
    vm.RequestInnerLoginCodeCommand()->Execute();
    china.HoldCode(false);
    ASSERT_TRUE(WaitIdle());
    // Give a stray second request the time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(china.Count(), 1u);

    vm.SetInnerLoginCode(QStringLiteral("77"));
    china.HoldLogin(true);
    vm.SignInInnerToolsCommand()->Execute();
    EXPECT_FALSE(vm.SignInInnerToolsCommand()->CanExecute());
    vm.SignInInnerToolsCommand()->Execute();
    china.HoldLogin(false);
    ASSERT_TRUE(WaitIdle());
    QTest::qWait(50);
    EXPECT_EQ(china.Count(), 2u);
    EXPECT_TRUE(vm.IsInnerToolsSignedIn());
    EXPECT_EQ(StaffEntries(), 3);
}

TEST_F(InnerLoginTest, RegionChangeSendsTheSignInToTheNewServer) {
    auto& vm = Make();
    RequestCode(QStringLiteral("lena"));
    Preferences::SetNetwork(static_cast<int>(NetworkEnum::USEast));
    SignIn(QStringLiteral("9"));
    ASSERT_EQ(china.Count(), 1u);
    EXPECT_EQ(china.Requests()[0].Path, CodePath);
    ASSERT_EQ(usEast.Count(), 1u);
    EXPECT_EQ(usEast.Requests()[0].Path, LoginPath);
    EXPECT_TRUE(vm.IsInnerToolsSignedIn());
}

TEST_F(InnerLoginTest, PlainHttpIsRefusedExceptOnLoopback) {
    struct Case {
        std::string Base;
        bool Sent;
    };
    const std::vector<Case> cases = {
        {"http://localhost:" + std::to_string(china.Port()), true},
        {"http://127.0.0.1:" + std::to_string(china.Port()), true},
        {"http://api.example.invalid", false},
        {"ftp://127.0.0.1:" + std::to_string(china.Port()), false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Base);
        options.ApiServerChina = c.Base;
        auto& vm = Make();
        const std::string before = LogText();
        const std::size_t sent = china.Count();
        RequestCode(QStringLiteral("mia"));
        EXPECT_EQ(china.Count(), sent + (c.Sent ? 1u : 0u));
        EXPECT_EQ(vm.InnerLoginCodeRequested(), c.Sent);
        if (!c.Sent) {
            EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Failed to request the verification code."));
            const std::string added = LogText().substr(before.size());
            EXPECT_NE(added.find("Failed to request internal login verification code."), std::string::npos) << added;
        }
    }
}

TEST_F(InnerLoginTest, NoHttpClientIsAFailureNotACrash) {
    http.reset();
    auto& vm = Make();
    RequestCode(QStringLiteral("ned"));
    EXPECT_EQ(vm.InnerLoginStatus(), QStringLiteral("Failed to request the verification code."));
    EXPECT_FALSE(vm.InnerLoginCodeRequested());
}

TEST_F(InnerLoginTest, AccountChangeAnnouncesAroundItsHook) {
    auto& vm = Make();
    QStringList changing;
    QStringList changed;
    QObject::connect(&vm, &MainViewModel::propertyChanging, &vm, [&](const QString& name) { changing << name; });
    QObject::connect(&vm, &MainViewModel::propertyChanged, &vm, [&](const QString& name) { changed << name; });
    vm.SetInnerLoginEmail(QStringLiteral("olga"));
    EXPECT_EQ(changing, QStringList{QStringLiteral("InnerLoginEmail")});
    // The hook's computed notices come before the account's own.
    EXPECT_EQ(changed,
              (QStringList{QStringLiteral("InnerLoginAddress"), QStringLiteral("RequestInnerLoginCodeButtonText"),
                           QStringLiteral("InnerLoginEmail")}));
    changed.clear();
    vm.SetInnerLoginEmail(QStringLiteral("olga"));
    EXPECT_TRUE(changed.isEmpty());
}

// The card in the main view drives the same commands.
class InnerLoginViewTest : public InnerLoginTest {
protected:
    void Show() {
        Make();
        window = std::make_unique<velquist::views::MainWindow>(engine);
        view = std::make_unique<velquist::views::MainView>(engine);
        view->SetDataContext(viewModel);
        window->SetContent(*view, std::make_shared<velquist::viewmodels::AboutWindowViewModel>(nullptr));
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Window()));
    }

    QQuickItem* Find(const char* name) const { return view->Item()->findChild<QQuickItem*>(QString::fromLatin1(name)); }

    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
    }

    void TearDown() override {
        view.reset();
        window.reset();
        InnerLoginTest::TearDown();
    }

    QQmlEngine engine;
    std::unique_ptr<velquist::views::MainWindow> window;
    std::unique_ptr<velquist::views::MainView> view;
};

TEST_F(InnerLoginViewTest, TheCardSignsInAndOut) {
    Show();
    Click(Find("SignInButton"));
    auto* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));

    QQuickItem* requestCode = Find("RequestCodeButton");
    ASSERT_NE(requestCode, nullptr);
    EXPECT_FALSE(requestCode->isEnabled());
    viewModel->SetInnerLoginEmail(QStringLiteral("pia"));
    ASSERT_TRUE(requestCode->isEnabled());
    Click(requestCode);
    ASSERT_TRUE(WaitUntil([&] { return viewModel->InnerLoginCodeRequested(); }));
    EXPECT_EQ(requestCode->property("text").toString(), QStringLiteral("30s"));
    EXPECT_FALSE(requestCode->isEnabled());
    EXPECT_EQ(Find("SignInStatus")->property("text").toString(),
              QStringLiteral("The verification code has been sent. Please check your email."));

    viewModel->SetInnerLoginCode(QStringLiteral("31"));
    QQuickItem* signIn = Find("SignInCommandButton");
    ASSERT_TRUE(signIn->isEnabled());
    Click(signIn);
    ASSERT_TRUE(WaitUntil([&] { return viewModel->IsInnerToolsSignedIn(); }));
    EXPECT_EQ(china.Count(), 2u);
    EXPECT_FALSE(Find("SignInForm")->isVisible());
    EXPECT_TRUE(Find("SignedInPanel")->isVisible());
    EXPECT_EQ(Find("SignedInAddress")->property("text").toString(), QStringLiteral("pia@example.invalid"));
    EXPECT_EQ(viewModel->TabItems()->Count(), baseTabCount + 3);

    Click(Find("SignOutCommandButton"));
    EXPECT_FALSE(viewModel->IsInnerToolsSignedIn());
    EXPECT_EQ(viewModel->TabItems()->Count(), baseTabCount);
    EXPECT_TRUE(Find("SignInForm")->isVisible());
    EXPECT_EQ(Find("SignInStatus")->property("text").toString(), QStringLiteral("Signed out of internal login."));
}

// The card stays 320 wide with its right edge under the button whatever its
// status line says, and a toast is drawn and clicked above it.
TEST_F(InnerLoginViewTest, TheCardKeepsItsWidthUnderItsButtonAndToastsStandUnderIt) {
    Show();
    notifications->Install(engine, *window->Window());
    QQuickItem* button = Find("SignInButton");
    Click(button);
    auto* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    QQuickItem* card = Find("SignInCard");
    QQuickItem* status = Find("SignInStatus");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(status, nullptr);

    auto expectInPlace = [&](const char* when) {
        // Placed and laid out as the next frame is drawn.
        ASSERT_TRUE(velquist::testsupport::AwaitFrames(window->Window())) << when;
        const QRectF buttonRect = button->mapRectToScene(button->boundingRect());
        const QRectF cardRect = card->mapRectToScene(card->boundingRect());
        EXPECT_DOUBLE_EQ(card->width(), 320.0) << when;
        EXPECT_DOUBLE_EQ(popup->property("width").toReal(), 320.0) << when;
        EXPECT_NEAR(cardRect.right(), buttonRect.right(), 0.5) << when;
        EXPECT_NEAR(cardRect.top(), buttonRect.bottom() + 4, 0.5) << when;
        // The status line wraps inside the card.
        const QRectF statusRect = status->mapRectToScene(status->boundingRect());
        EXPECT_LE(statusRect.right(), cardRect.right() + 0.5) << when;
        EXPECT_LE(status->property("contentWidth").toReal(), status->width() + 0.5) << when;
        EXPECT_LE(statusRect.bottom(), cardRect.bottom() + 0.5) << when;
    };
    expectInPlace("no status");

    viewModel->SetInnerLoginEmail(QStringLiteral("pia"));
    ASSERT_EQ(Find("SignInStatus")->property("text").toString(),
              QStringLiteral("Enter your internal account to get a verification code."));
    expectInPlace("account required");
    EXPECT_GE(status->property("lineCount").toInt(), 2);

    Click(Find("RequestCodeButton"));
    ASSERT_TRUE(WaitUntil([&] { return viewModel->InnerLoginCodeRequested(); }));
    expectInPlace("code sent");

    viewModel->SetInnerLoginCode(QStringLiteral("31"));
    Click(Find("SignInCommandButton"));
    ASSERT_TRUE(WaitUntil([&] { return viewModel->IsInnerToolsSignedIn(); }));
    expectInPlace("signed in");
    ASSERT_TRUE(popup->property("opened").toBool());

    // The toasts ("code sent", "tools unlocked") stand under the open card,
    // never over it; a click on one reaches the toast.
    QList<QQuickItem*> toasts;
    ASSERT_TRUE(WaitUntil([&] {
        toasts = velquist::testsupport::FindItems(notifications->Overlay(), QStringLiteral("Toast"));
        // Both laid out, one under the other.
        return toasts.size() == 2 && toasts.first()->height() > 0 &&
               !toasts[0]
                    ->mapRectToScene(toasts[0]->boundingRect())
                    .intersects(toasts[1]->mapRectToScene(toasts[1]->boundingRect()));
    }));
    const QRectF cardRect = card->mapRectToScene(card->boundingRect());
    for (QQuickItem* toast : toasts) {
        EXPECT_FALSE(toast->mapRectToScene(toast->boundingRect()).intersects(cardRect));
    }
    const QRectF first = toasts.first()->mapRectToScene(toasts.first()->boundingRect());
    const QString clicked = toasts.first()->property("message").toString();
    QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, first.center().toPoint());
    ASSERT_TRUE(WaitUntil([&] { return notifications->Items()->Count() == 1; }));
    EXPECT_NE(ToastMessage(0), clicked);
    EXPECT_TRUE(viewModel->IsInnerToolsSignedIn());
}

} // namespace
