#pragma once
// A message box service for page tests: it records every box the page opens and
// answers it with the next scripted answer (Answer when the script has run out),
// at once, or, while Hold is set, only when Release is called.
#include <deque>
#include <functional>
#include <memory>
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
        auto promise = std::make_shared<QPromise<messagebox::MessageBoxResult>>();
        promise->start();
        QFuture<messagebox::MessageBoxResult> future = promise->future();
        if (Hold) {
            _open.push_back(promise);
        } else {
            promise->addResult(NextAnswer());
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

    // Called while a box is open, before it closes (the page's state as the
    // user sees it behind the box).
    std::function<void(const Box&)> OnShow;
    std::vector<Box> boxes;
    std::deque<messagebox::MessageBoxResult> answers;
    messagebox::MessageBoxResult Answer = messagebox::MessageBoxResult::Ok;
    bool Hold = false;

private:
    messagebox::MessageBoxResult NextAnswer() {
        if (answers.empty()) return Answer;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::shared_ptr<QPromise<messagebox::MessageBoxResult>>> _open;
};

} // namespace velquist::testsupport
