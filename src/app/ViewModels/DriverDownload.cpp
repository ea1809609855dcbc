#include "ViewModels/DriverDownload.h"

#include <exception>
#include <filesystem>

#include <QPointer>
#include <QPromise>

#include "Threading/Background.h"

namespace velquist::viewmodels {

QFuture<bool> RunDriverDownloadAsync(QObject* page, utils::DownloadRunOptions options,
                                     std::shared_ptr<logging::Logger> logger, std::function<void(double)> setPercent,
                                     std::function<void(bool)> setHasError) {
    const QPointer<QObject> guard(page);
    options.OnEngineReady = [guard, setPercent, setHasError] {
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, setPercent, setHasError] {
                if (!guard) return;
                setPercent(0);
                setHasError(false);
            },
            Qt::QueuedConnection);
    };
    options.OnProgress = [guard, setPercent](const utils::Aria2Progress& progress) {
        const double percent = progress.Percent;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, setPercent, percent] {
                if (guard) setPercent(percent);
            },
            Qt::QueuedConnection);
    };
    QFuture<bool> work = threading::RunAsync([options, logger]() -> bool {
        std::filesystem::create_directories(options.DownloadDir);
        try {
            utils::Aria2DownloadRunner::Run(options, threading::ShutdownToken());
            return true;
        } catch (const utils::DownloadTransferError& error) {
            logger->Error(error, "下载驱动异常");
            return false;
        }
    });
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> result = promise->future();
    promise->start();
    threading::ContinueOn(
        work, page,
        [promise, setHasError](bool downloaded) {
            if (!downloaded) setHasError(true);
            promise->addResult(downloaded);
            promise->finish();
        },
        [promise](std::exception_ptr error) {
            promise->setException(error);
            promise->finish();
        });
    return result;
}

} // namespace velquist::viewmodels
