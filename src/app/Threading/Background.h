#pragma once
// Background work on the program's own thread pool, and the way back to the
// UI thread. The pool is never destroyed and Qt's teardown does not wait for
// it, so a long task (a download, a probe) cannot hold up the exit.
#include <chrono>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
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

// Waits for interval on a worker, in short slices, so that a stop of either
// token ends the wait soon.
void Pause(std::chrono::milliseconds interval, const std::stop_token& stop, const std::stop_token& shutdown);

// Asks every task to stop, ends the child processes that end with the program
// (platform::EndStartedProcesses; installers go on) and waits up to limit for
// the pool to run dry. False when a task is still running after the limit.
bool StopBackgroundWork(std::chrono::milliseconds limit);

// The exception a task threw, unwrapped from Qt's QUnhandledException carrier.
std::exception_ptr Unwrap(std::exception_ptr error) noexcept;

// Text of an exception, for the log; never throws.
std::string ExceptionText(std::exception_ptr error) noexcept;

// Hands the outcome of future to context's thread (the UI thread for UI
// objects); called on that thread. onResult gets the value; onError gets the
// exception as a pointer after it has been caught there. Nothing is called
// when context is gone, or when the work was cancelled without an error.
// Exceptions thrown by the callbacks themselves go to onError as well and
// never reach the event loop.
//
// A watcher owned by context carries the notice: it dies with context, and Qt
// disconnects it from the future under the future's own lock. (Qt 6.4's
// then(context, ...) instead checks the context on the worker thread: it
// asserts there that the context still lives, and a context deleted between
// that check and the posting would be called into after its deletion.)
template <class T, class OnResult, class OnError>
void ContinueOn(QFuture<T> future, QObject* context, OnResult onResult, OnError onError) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, onResult = std::move(onResult), onError = std::move(onError)]() mutable {
                         watcher->deleteLater();
                         QFuture<T> done = watcher->future();
                         try {
                             done.waitForFinished(); // rethrows a stored exception
                             if (done.isCanceled()) {
                                 return;
                             }
                             if constexpr (std::is_void_v<T>) {
                                 onResult();
                             } else {
                                 onResult(done.result());
                             }
                         } catch (...) {
                             try {
                                 onError(Unwrap(std::current_exception()));
                             } catch (...) {
                                 // An error handler that fails has nowhere left to report to.
                             }
                         }
                     });
    watcher->setFuture(std::move(future));
}

} // namespace velquist::threading
