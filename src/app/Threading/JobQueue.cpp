#include "Threading/JobQueue.h"

#include <utility>

#include "Threading/Background.h"

namespace velquist::threading {

JobQueue::JobQueue(QObject* context) : _context(context), _last(Finished()) {}

QFuture<void> JobQueue::Add(Job job) {
    // The job before ends in a Then future, which never fails; the form
    // without an error handler logs what job throws.
    _last = Then(_last, _context, [job = std::move(job)] { return job(); });
    return _last;
}

} // namespace velquist::threading
