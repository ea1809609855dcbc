#pragma once
// A message box service for page tests: records every box and answers each at
// once with the next scripted answer (Ok when the script has run out).
#include <deque>
#include <stop_token>
#include <vector>

#include <QFuture>
#include <QPromise>
#include <QString>

#include "MessageBox/IMessageBoxService.h"

namespace velquist::testsupport {

class ScriptedMessageBox final : public messagebox::IMessageBoxService {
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
        messagebox::MessageBoxResult answer = messagebox::MessageBoxResult::Ok;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        QPromise<messagebox::MessageBoxResult> promise;
        promise.start();
        promise.addResult(answer);
        promise.finish();
        return promise.future();
    }

    std::deque<messagebox::MessageBoxResult> answers;
    std::vector<Box> boxes;
};

} // namespace velquist::testsupport
