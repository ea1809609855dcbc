#pragma once
#include <memory>

#include <QPointer>
#include <QQuickItem>

class QQmlEngine;

namespace velquist::viewmodels {
class MainViewModel;
}

namespace velquist::views {

// The main window's content. The view is built when it receives its data
// context, the MainViewModel.
class MainView {
public:
    explicit MainView(QQmlEngine& engine);
    ~MainView();
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;

    void SetDataContext(std::shared_ptr<viewmodels::MainViewModel> viewModel);
    const std::shared_ptr<viewmodels::MainViewModel>& DataContext() const { return _viewModel; }

    // The view's root item; none before SetDataContext.
    QQuickItem* Item() const { return _item; }

private:
    QQmlEngine& _engine;
    std::shared_ptr<viewmodels::MainViewModel> _viewModel;
    QPointer<QQuickItem> _item;
};

} // namespace velquist::views
