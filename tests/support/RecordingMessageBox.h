#pragma once
// A message box service for page tests: it records every box and answers with
// Answer at once, or, while Hold is set, only when Release is called.
#include <memory>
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
        auto promise = std::make_shared<QPromise<messagebox::MessageBoxResult>>();
        promise->start();
        QFuture<messagebox::MessageBoxResult> future = promise->future();
        if (Hold) {
            _open.push_back(promise);
        } else {
            promise->addResult(Answer);
            promise->finish();
        }
        return future;
    }

    // Closes the boxes held open with that answer.
    void Release(messagebox::MessageBoxResult answer) {
        for (const auto& promise : _open) {
            promise->addResult(answer);
            promise->finish();
        }
        _open.clear();
    }

    std::vector<Box> boxes;
    messagebox::MessageBoxResult Answer = messagebox::MessageBoxResult::Ok;
    bool Hold = false;

private:
    std::vector<std::shared_ptr<QPromise<messagebox::MessageBoxResult>>> _open;
};

} // namespace velquist::testsupport
