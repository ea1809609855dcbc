#pragma once
#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include "MessageBox/MessageBoxService.h"

class QQmlEngine;

namespace velquist::viewmodels {
class AboutWindowViewModel;
}

namespace velquist::views {

// The About dialog: modal to its owner window, bound to the shared
// AboutWindowViewModel. It deletes itself once closed.
class AboutWindow : public QObject {
    Q_OBJECT
public:
    AboutWindow(QQmlEngine& engine, std::shared_ptr<viewmodels::AboutWindowViewModel> viewModel, QWindow* owner,
                QObject* parent = nullptr);
    ~AboutWindow() override;

    void ShowDialog();

    QQuickWindow* Window() const { return _window; }
    viewmodels::AboutWindowViewModel* ViewModel() const { return _viewModel.get(); }
    // The About window's own message boxes sit over it.
    messagebox::MessageBoxService& MessageBox() { return *_messageBox; }

private:
    std::shared_ptr<viewmodels::AboutWindowViewModel> _viewModel;
    QPointer<QQuickWindow> _window;
    std::shared_ptr<messagebox::MessageBoxService> _messageBox;
};

} // namespace velquist::views
