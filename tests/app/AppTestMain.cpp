// One QGuiApplication for the whole binary, the string tables and the
// translator as at start-up, and a guard that fails a test on any Qt warning.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Models/Hardware/HardwareInfoMapper.h"
#include "Threading/Background.h"

#include "FakeHardware.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>

#include "AppTestSupport.h"
#include "velquist/core/Services/Logging.h"
#include "Themes/Fonts.h"
#include "i18n/Localizer.h"
#include "velquist/core/i18n/TextLookup.h"

Q_IMPORT_QML_PLUGIN(VelquistPlugin)

namespace {

std::mutex g_messagesMutex;
std::vector<std::string> g_warnings;

void CollectQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
        return;
    }
    // The offscreen platform has no window manager to hand a window's size
    // limits to, and says so whenever they change on a shown window.
    if (message == QLatin1String("This plugin does not support propagateSizeHints()") &&
        QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;
    }
    std::lock_guard lock(g_messagesMutex);
    g_warnings.push_back(message.toStdString());
}

class QtWarningGuard : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        std::lock_guard lock(g_messagesMutex);
        g_warnings.clear();
    }
};

} // namespace

namespace velquist::testsupport {

std::vector<std::string> TakeQtWarnings() {
    std::lock_guard lock(g_messagesMutex);
    return std::exchange(g_warnings, {});
}

const std::filesystem::path& TestProgramFolder() {
    // Never destroyed: the exit handler below runs after the destructors of
    // statics made before it was registered, and still needs the path.
    static const std::filesystem::path* folder = [] {
        auto* path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("velquist-app-tests-" + std::to_string(::getpid())));
        // Left behind by a process that died under the same process id.
        std::filesystem::remove_all(*path);
        std::filesystem::create_directories(*path);
        // Also gone when the process ends through exit(), as the child of a
        // death test does.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TestProgramFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LogText() {
    std::string log;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(TestProgramFolder() / "logs", error)) {
        log += ReadText(entry.path());
    }
    return log;
}

LogMark MarkLog() { return LogMark(TestProgramFolder() / "logs"); }

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout.count());
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

bool AwaitFrames(QQuickWindow* window, std::chrono::milliseconds timeout) {
    int frames = 0;
    // Counted on this thread; gone with this function, with any count still queued.
    QObject counter;
    QObject::connect(window, &QQuickWindow::frameSwapped, &counter, [&] { ++frames; });
    return WaitUntil(
        [&] {
            window->update();
            return frames >= 2;
        },
        timeout);
}

QList<QQuickItem*> FindItems(QQuickItem* root, const QString& objectName) {
    QList<QQuickItem*> found;
    if (root == nullptr) {
        return found;
    }
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == objectName) {
            found << child;
        }
        found << FindItems(child, objectName);
    }
    return found;
}

std::vector<QColor> TopEdgeColours(QQuickWindow* window, QQuickItem* item) {
    std::vector<QColor> edge;
    if (!AwaitFrames(window)) {
        return edge;
    }
    const QImage image = window->grabWindow();
    const qreal ratio = window->effectiveDevicePixelRatio();
    for (qreal x = 8; x < item->width() - 8; x += 8) {
        edge.push_back(image.pixelColor((item->mapToScene(QPointF(x, 0)) * ratio).toPoint()));
    }
    return edge;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Over(const QColor& top, qreal opacity, const QColor& below) {
    const qreal a = top.alphaF() * opacity;
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

QColor Backdrop(QQuickItem* item) {
    std::vector<QQuickItem*> fills; // nearest first
    for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        QQuickItem* fill = nullptr;
        if (at != item && at->inherits("QQuickRectangle")) {
            fill = at;
        } else if (auto* background = at->property("background").value<QQuickItem*>();
                   background != nullptr && background != item && background->isVisible()) {
            fill = background;
        }
        if (fill == nullptr || fill->property("color").value<QColor>().alpha() == 0 || fill->opacity() == 0) {
            continue;
        }
        fills.push_back(fill);
        if (fill->property("color").value<QColor>().alpha() == 255 && fill->opacity() == 1) {
            break;
        }
    }
    QColor color(Qt::magenta); // no opaque fill: shows in the failure
    for (auto fill = fills.rbegin(); fill != fills.rend(); ++fill) {
        color = Over((*fill)->property("color").value<QColor>(), (*fill)->opacity(), color);
    }
    return color;
}

void ExpectNoQtWarnings::TearDown() {
    QCoreApplication::processEvents();
    const auto warnings = TakeQtWarnings();
    for (const auto& warning : warnings) {
        ADD_FAILURE() << "Qt warning: " << warning;
    }
}

} // namespace velquist::testsupport

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleTest(&argc, argv);
    // Settings, the registry stand-in and Qt's caches (the QML disk cache)
    // live in this run's folder, never in the home folder.
    const auto settingsHome = velquist::testsupport::TestProgramFolder() / "config";
    const auto cacheHome = velquist::testsupport::TestProgramFolder() / "cache";
    const auto standIn = velquist::testsupport::TestProgramFolder() / "standin";
    std::filesystem::create_directories(settingsHome);
    std::filesystem::create_directories(cacheHome);
    std::filesystem::create_directories(standIn);
    ::setenv("XDG_CONFIG_HOME", settingsHome.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    ::setenv("VELQUIST_STANDIN_DIR", standIn.c_str(), 1);
    // Without XDG_RUNTIME_DIR Qt makes <temp>/runtime-<user> and leaves it
    // there: the run gets a runtime folder of its own (private, as Qt wants
    // it), gone with the run's folder. A death test's child inherits it.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const auto runtime = velquist::testsupport::TestProgramFolder() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    qInstallMessageHandler(&CollectQtMessages);
    QGuiApplication application(argc, argv);
    velquist::themes::LoadBundledFonts();
    velquist::testsupport::InstallQuietHardware();

    velquist::i18n::Localizer localizer(velquist::i18n::TextLookup::Default());
    localizer.RegisterBuiltInTables();
    localizer.Register("en-US");
    localizer.Install();

    // The loggers of the classes under test write into a throw-away folder.
    velquist::logging::Configure(velquist::testsupport::TestProgramFolder());

    testing::UnitTest::GetInstance()->listeners().Append(new QtWarningGuard);
    const int result = RUN_ALL_TESTS();
    // The program never destroys its reader; the tests do, so that gMock
    // checks the scripted back end's expectations.
    velquist::threading::StopBackgroundWork(std::chrono::seconds(30));
    velquist::models::hardware::HardwareInfoMapper::UseHardware(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(velquist::testsupport::TestProgramFolder(), ignored);
    return result;
}
