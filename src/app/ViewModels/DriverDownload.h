#pragma once
#include <functional>
#include <memory>

#include <QFuture>
#include <QObject>

#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"

namespace velquist::viewmodels {

// One driver download through the engine, for a page that shows its progress:
// the run goes to the worker pool; when the engine is ready the page's percentage
// is reset to 0 and its error face cleared, each report sets the percentage, and a
// failed transfer is logged ("下载驱动异常") and sets the error face. The outcome
// reaches the caller on the page's thread after the reports queued before it:
// true when the file is complete, false after a failed transfer; other failures
// (a refused address, a missing engine) come as the future's exception.
QFuture<bool> RunDriverDownloadAsync(QObject* page, utils::DownloadRunOptions options,
                                     std::shared_ptr<logging::Logger> logger, std::function<void(double)> setPercent,
                                     std::function<void(bool)> setHasError);

} // namespace velquist::viewmodels
