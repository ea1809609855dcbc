#pragma once
// A message box service for page tests: it records every box the page opens and
// answers it with the next scripted answer (Answer when the script has run out),
// at once, or, while Hold is set, only when Release is called. A box for which
// Fails gives an error fails with it instead, at once.
#include <deque>
#include <exception>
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
        if (std::exception_ptr error = Fails ? Fails(boxes.back()) : nullptr) {
            promise->setException(error);
            promise->finish();
        } else if (Hold) {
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
    // The error a box fails with; null: it opens.
    std::function<std::exception_ptr(const Box&)> Fails;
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
