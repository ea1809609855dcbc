#pragma once
// Jobs on the UI thread, one after the other.
#include <functional>

#include <QFuture>
#include <QObject>

namespace velquist::threading {

// Runs jobs one after the other on context's thread: each starts once the one
// before it has finished, in whatever way. A job starts its work and returns
// the future of its end (a stage, as Then's handlers do). What a job throws is
// logged (LogUnhandled) and the next job still runs. Made and used on
// context's thread.
class JobQueue {
public:
    using Job = std::function<QFuture<void>()>;

    explicit JobQueue(QObject* context);

    // Puts job at the end of the queue; the future finishes once the job has
    // ended (cancelled once context is gone).
    QFuture<void> Add(Job job);

private:
    QObject* _context;
    // The end of the last job put on the queue.
    QFuture<void> _last;
};

} // namespace velquist::threading
