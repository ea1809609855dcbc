// The entry point: one instance per machine, then the application.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include <QtQml/qqmlextensionplugin.h>

#include "App.h"
#include "velquist/core/Services/Logging.h"
#include "Services/ServiceProvider.h"
#include "Threading/Background.h"
#include "velquist/platform/SingleInstance.h"

// The views are a static QML module linked into this executable.
Q_IMPORT_QML_PLUGIN(VelquistPlugin)

namespace {

constexpr const char* MutexName = "Global\\Velquist_{A1F2C7C4-3B7E-4F6C-9B56-1C5D0B4B2D1A}";

// How long the exit waits for background work (an inventory step, a download
// poll) to notice the stop.
constexpr std::chrono::seconds BackgroundStopLimit{5};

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

// One Fatal line in the log (once it is set up) and one on standard error for
// an exception that start-up or the run let through.
void ReportFailure(std::exception_ptr failure) noexcept {
    std::string text = "The program could not run";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        text += ": " + velquist::services::DemangledTypeName(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        text += ": an exception of an unknown type";
    }
    velquist::logging::WriteFatalAndFlush(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::set_terminate(&OnTerminate);

    std::unique_ptr<velquist::platform::NamedMutex> mutex;
    try {
        bool createdNew = false;
        mutex = velquist::platform::NamedMutex::Create(MutexName, createdNew);
        if (!createdNew) {
            // Another instance runs, or the guard cannot be used, which counts
            // the same; only the latter is worth a line.
            if (!mutex->Problem().empty()) {
                std::fprintf(stderr, "Velquist is not starting, as if another instance were running: %s\n",
                             mutex->Problem().c_str());
            }
            return 0;
        }

        velquist::App app(argc, argv);
        MutexReleaser releaseFirst(*mutex);
        app.Initialize();
        app.OnFrameworkInitializationCompleted();
        app.Run();
        // A new start may run from here on, while this one winds down.
        mutex->Release();
        // Nothing may be torn down under a worker that still uses it.
        if (!velquist::threading::StopBackgroundWork(BackgroundStopLimit)) {
            velquist::logging::GetLogger("Program")->Warn(
                "Background work did not stop in time; ending without teardown");
            std::_Exit(0);
        }
    } catch (...) {
        if (mutex) {
            mutex->Release();
        }
        ReportFailure(std::current_exception());
        return 1;
    }
    mutex.reset();
    return 0;
}
