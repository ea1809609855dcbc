// The entry point: one instance per machine, then the application.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include <QtQml/qqmlextensionplugin.h>

#include "App.h"
#include "Services/Logging.h"
#include "Services/ServiceProvider.h"
#include "velquist/platform/SingleInstance.h"

// The views are a static QML module linked into this executable.
Q_IMPORT_QML_PLUGIN(VelquistPlugin)

namespace {

constexpr const char* MutexName = "Global\\Velquist_{A1F2C7C4-3B7E-4F6C-9B56-1C5D0B4B2D1A}";

// An exception that nobody caught still leaves a Fatal line in the log.
[[noreturn]] void OnTerminate() noexcept {
    std::string text = "The program ended on an unhandled exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            text += ": " + velquist::services::DemangledTypeName(typeid(e).name()) + ": " + e.what();
        } catch (...) {
            text += " of an unknown type";
        }
    } else {
        text = "The program was terminated";
    }
    velquist::logging::WriteFatalAndFlush(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

// Gives the single-instance guard back before the application's teardown.
class MutexReleaser {
public:
    explicit MutexReleaser(velquist::platform::NamedMutex& mutex) : _mutex(mutex) {}
    ~MutexReleaser() { _mutex.Release(); }
    MutexReleaser(const MutexReleaser&) = delete;
    MutexReleaser& operator=(const MutexReleaser&) = delete;

private:
    velquist::platform::NamedMutex& _mutex;
};

} // namespace

int main(int argc, char** argv) {
    std::set_terminate(&OnTerminate);

    bool createdNew = false;
    std::unique_ptr<velquist::platform::NamedMutex> mutex =
        velquist::platform::NamedMutex::Create(MutexName, createdNew);
    if (!createdNew) {
        return 0;
    }

    try {
        velquist::App app(argc, argv);
        MutexReleaser releaseFirst(*mutex);
        app.Initialize();
        app.OnFrameworkInitializationCompleted();
        app.Run();
    } catch (...) {
        mutex->Release();
        throw;
    }
    mutex.reset();
    return 0;
}
