#pragma once
// A message box service for page tests: it records every box the page opens
// and closes each at once with OK.
#include <functional>
#include <stop_token>
#include <vector>

#include <QFuture>
#include <QPromise>
#include <QString>

#include "MessageBox/IMessageBoxService.h"

namespace velquist::testsupport {

class RecordingMessageBox final : public messagebox::IMessageBoxService {
public:
    struct Box {
        QString Title;
        QString Message;
        messagebox::MessageBoxButtons Buttons;
        messagebox::MessageBoxIcon Icon;
    };

    QFuture<messagebox::MessageBoxResult> ShowAsync(const QString& title, const QString& message,
                                                    messagebox::MessageBoxButtons buttons,
                                                    messagebox::MessageBoxIcon icon, std::stop_token) override {
        boxes.push_back({title, message, buttons, icon});
        if (OnShow) OnShow(boxes.back());
        QPromise<messagebox::MessageBoxResult> promise;
        promise.start();
        promise.addResult(messagebox::MessageBoxResult::Ok);
        promise.finish();
        return promise.future();
    }

    // Called while a box is open, before it closes (the page's state as the
    // user sees it behind the box).
    std::function<void(const Box&)> OnShow;
    std::vector<Box> boxes;
};

} // namespace velquist::testsupport
