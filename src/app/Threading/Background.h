#pragma once
// Background work on the program's own thread pool, and the way back to the
// UI thread. The pool is never destroyed and Qt's teardown does not wait for
// it, so a long task (a download, a probe) cannot hold up the exit.
#include <chrono>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <memory>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace velquist::threading {

// The pool's upper bound is generous on purpose: tasks block on I/O and child
// processes, so a pool sized by the core count would starve.
inline constexpr int WorkerPoolMaxThreads = 64;

QThreadPool& WorkerPool();

// Runs work on the worker pool; its result or exception ends up in the future.
template <class F>
auto RunAsync(F&& work) {
    return QtConcurrent::run(&WorkerPool(), std::forward<F>(work));
}

// Requested once, when the program ends: long tasks check it between steps.
std::stop_token ShutdownToken() noexcept;

// Asks every task to stop, ends the child processes that end with the program
// (platform::EndStartedProcesses; installers go on) and waits up to limit for
// the pool to run dry. False when a task is still running after the limit.
bool StopBackgroundWork(std::chrono::milliseconds limit);

// The exception a task threw, unwrapped from Qt's QUnhandledException carrier.
std::exception_ptr Unwrap(std::exception_ptr error) noexcept;

// Text of an exception, for the log or a status line; unknown for one that is
// not a std::exception. Never throws.
std::string ExceptionText(std::exception_ptr error, std::string_view unknown = "unknown error") noexcept;

// Logs error at Error level under messageTemplate, with the exception attached
// when it is a std::exception (its type and text go into the line); never throws.
template <class Logger, class... Args>
void LogException(const Logger& logger, std::exception_ptr error, std::string_view messageTemplate,
                  const Args&... args) noexcept {
    try {
        if (!error) {
            logger.Error(messageTemplate, args...);
            return;
        }
        std::rethrow_exception(Unwrap(error));
    } catch (const std::exception& e) {
        logger.Error(e, messageTemplate, args...);
    } catch (...) {
        logger.Error(messageTemplate, args...);
    }
}

// Logs at Error level, with its text, an exception that a step or a handler
// on the UI thread let out and that nothing else takes; what names the step.
// Never throws.
void LogUnhandled(std::string_view what, std::exception_ptr error) noexcept;

// Hands the outcome of future to context's thread (the UI thread for UI
// objects) like Then, for a flow whose end nobody waits for: onResult gets
// the value, onError the exception. The same contract as Then's, and the
// same two forms (without onError over a future that never fails).
//
// A watcher owned by context carries the notice: it dies with context, and Qt
// disconnects it from the future under the future's own lock. (Qt 6.4's
// then(context, ...) instead checks the context on the worker thread: it
// asserts there that the context still lives, and a context deleted between
// that check and the posting would be called into after its deletion.)
template <class T, class OnResult, class OnError>
void ContinueOn(QFuture<T> future, QObject* context, OnResult onResult, OnError onError);
template <class T, class OnResult>
void ContinueOn(QFuture<T> future, QObject* context, OnResult onResult);

namespace detail {

// Runs step on the UI thread after what was posted before. The post goes to
// the application object: it is dropped with that object, never run after it.
template <class F>
void PostToApplication(F&& step) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(
        application,
        [step = std::forward<F>(step)]() mutable {
            try {
                step();
            } catch (...) {
                // Nothing of a step may reach the event loop, and nothing of it goes unseen.
                LogUnhandled("A step posted to the UI thread", std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

} // namespace detail

// The one way from a worker to the UI thread while work runs: posts step to
// run on the UI thread after what was posted before, and returns at once.
// step runs only while context lives (it is dropped once the page is gone);
// an exception out of it is logged (LogUnhandled) and goes no further. The
// guard must have been made on the UI thread (copies of it may travel); any
// thread may post.
template <class F>
void PostToUi(const QPointer<QObject>& context, F&& step) {
    detail::PostToApplication([context, step = std::forward<F>(step)]() mutable {
        if (context.isNull()) return;
        step();
    });
}

// PostToUi for the program's own state rather than a page's (the hardware
// snapshot): step runs on the UI thread while the application lives. It
// needs no guard, so any thread may call it.
template <class F>
void PostToUi(F&& step) {
    detail::PostToApplication(std::forward<F>(step));
}

// A progress report from a worker: a callable that any thread may call and
// that never blocks it.
template <class T>
using ProgressSink = std::function<void(T)>;

// A sink that hands each report to apply on the UI thread through PostToUi.
// Make it on the UI thread, when the flow is planned.
template <class T, class Apply>
ProgressSink<T> UiProgress(QObject* context, Apply apply) {
    const QPointer<QObject> guard(context);
    return [guard, apply = std::move(apply)](T value) {
        PostToUi(guard, [apply, value = std::move(value)] { apply(value); });
    };
}

namespace detail {

// A handler that returns the next stage of a flow.
template <class R>
inline constexpr bool IsStage = std::is_same_v<R, QFuture<void>>;

// Then without an error handler.
struct NoErrorHandler {};

// Finishes done once next has finished (in any way), that is, after the next
// stage's own handlers have run.
inline void FinishAfter(QFuture<void> next, QObject* context, const std::shared_ptr<QPromise<void>>& done) {
    auto* follower = new QFutureWatcher<void>(context);
    QObject::connect(follower, &QFutureWatcherBase::finished, follower, [follower, done] {
        follower->deleteLater();
        done->finish();
    });
    follower->setFuture(std::move(next));
}

} // namespace detail

// Stage by stage on the UI thread: hands the outcome of future to context's
// thread (called there), and gives a future that finishes once the outcome
// has been handled. The contract, for the future it gives:
// - A value goes to onResult, an exception (unwrapped from Qt's carrier) to
//   onError. When the handler returns a QFuture<void> (the next stage: a
//   question to the user, a box that reports the failure, another task), the
//   future finishes when that one does, in whatever way.
// - It never ends with an exception. A result handler that throws hands its
//   exception to onError; one that nothing takes (out of onError, or out of
//   onResult when there is no onError) is logged (LogUnhandled). The failure
//   of a stage reaches the end of its flow only through what its handlers do.
//   So over a Then future (or any other future that never fails: a box's
//   answer unless it was asked to fail (BoxFailure::Fail), WhenLoaded) an
//   error handler would only ever see its own result handler's exceptions:
//   use the form without one, which logs them.
// - A cancelled input (cancelled without an exception) calls neither handler
//   and the future finishes, not cancelled: the stages after it still run.
// - Once context is gone (before the outcome, or while the next stage runs)
//   no handler runs any more and the future finishes cancelled.
template <class T, class OnResult, class OnError>
QFuture<void> Then(QFuture<T> future, QObject* context, OnResult onResult, OnError onError) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    // The promise lives in the watcher's connection: when context (and with it
    // the watcher) goes first, QPromise's destructor finishes it cancelled.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, context, done, onResult = std::move(onResult), onError = std::move(onError)]() mutable {
                         watcher->deleteLater();
                         QFuture<T> outcome = watcher->future();
                         auto fail = [&](std::exception_ptr error) {
                             if constexpr (std::is_same_v<OnError, detail::NoErrorHandler>) {
                                 LogUnhandled("A stage of a flow", error);
                             } else {
                                 try {
                                     if constexpr (detail::IsStage<decltype(onError(error))>) {
                                         detail::FinishAfter(onError(Unwrap(error)), context, done);
                                         return;
                                     } else {
                                         onError(Unwrap(error));
                                     }
                                 } catch (...) {
                                     LogUnhandled("The error handler of a stage", std::current_exception());
                                 }
                             }
                             done->finish();
                         };
                         try {
                             outcome.waitForFinished(); // rethrows a stored exception
                             if (outcome.isCanceled()) {
                                 done->finish();
                                 return;
                             }
                             auto call = [&]() -> decltype(auto) {
                                 if constexpr (std::is_void_v<T>) {
                                     return onResult();
                                 } else {
                                     return onResult(outcome.result());
                                 }
                             };
                             if constexpr (detail::IsStage<decltype(call())>) {
                                 detail::FinishAfter(call(), context, done);
                             } else {
                                 call();
                                 done->finish();
                             }
                         } catch (...) {
                             fail(std::current_exception());
                         }
                     });
    watcher->setFuture(std::move(future));
    return finished;
}

// Then for a future that never ends with an exception (the end of a Then
// flow, a box's answer unless it was asked to fail, WhenLoaded): no error
// handler.
template <class T, class OnResult>
QFuture<void> Then(QFuture<T> future, QObject* context, OnResult onResult) {
    return Then(std::move(future), context, std::move(onResult), detail::NoErrorHandler{});
}

template <class T, class OnResult, class OnError>
void ContinueOn(QFuture<T> future, QObject* context, OnResult onResult, OnError onError) {
    Then(std::move(future), context, std::move(onResult), std::move(onError));
}

template <class T, class OnResult>
void ContinueOn(QFuture<T> future, QObject* context, OnResult onResult) {
    Then(std::move(future), context, std::move(onResult));
}

// A finished future, for a flow that has nothing to do.
inline QFuture<void> Finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace velquist::threading
