#include "Threading/Background.h"

#include <QException>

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

std::string ExceptionText(std::exception_ptr error) noexcept {
    try {
        if (!error) {
            return "no exception";
        }
        std::rethrow_exception(Unwrap(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace velquist::threading
