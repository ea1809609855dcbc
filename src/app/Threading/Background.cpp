#include "Threading/Background.h"

#include <QException>

#include "velquist/core/Services/Logging.h"
#include "velquist/platform/Process.h"

namespace velquist::threading {

QThreadPool& WorkerPool() {
    // Deliberately leaked: destroying a QThreadPool waits for its running tasks.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setObjectName(QStringLiteral("VelquistWorkers"));
        created->setMaxThreadCount(WorkerPoolMaxThreads);
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *pool;
}

namespace {

std::stop_source& Shutdown() {
    static std::stop_source* source = new std::stop_source(); // leaked: tasks may outlive statics
    return *source;
}

} // namespace

std::stop_token ShutdownToken() noexcept { return Shutdown().get_token(); }

bool StopBackgroundWork(std::chrono::milliseconds limit) {
    Shutdown().request_stop();
    // A task waiting on a tool of ours (lshw, netsh, the download engine)
    // would otherwise wait for the tool; the tasks see the stop afterwards.
    platform::EndStartedProcesses();
    return WorkerPool().waitForDone(static_cast<int>(limit.count()));
}

std::exception_ptr Unwrap(std::exception_ptr error) noexcept {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const QUnhandledException& carrier) {
        if (carrier.exception()) {
            return carrier.exception();
        }
    } catch (...) {}
    return error;
}

std::string ExceptionText(std::exception_ptr error, std::string_view unknown) noexcept {
    try {
        if (!error) {
            return "no exception";
        }
        std::rethrow_exception(Unwrap(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return std::string(unknown);
    }
}

void LogUnhandled(std::string_view what, std::exception_ptr error) noexcept {
    try {
        // Left alive at exit on purpose, like the pool: a late post may still log.
        static const auto* logger = new std::shared_ptr<logging::Logger>(logging::GetLogger("Background"));
        (*logger)->Error("{What} failed: {Error}", std::string(what), ExceptionText(error));
    } catch (...) {}
}

} // namespace velquist::threading
