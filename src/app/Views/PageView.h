#pragma once
#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

class QQmlEngine;

namespace velquist::views {

// What sets one page apart, specialised for each page in Views/Pages.h:
//   TitleKey    the key of its sidebar entry, which the page shows as its title;
//   ObjectName  its item's object name;
//   FileName    its view in the module, given the view model as `viewModel`.
// A page whose view draws a grid model of its own also names GridModel and
// MakeGrid(viewModel); the view gets that model as `gridModel`.
template <class TViewModel>
struct PageTraits;

// Creates a page's item from its view with initialProperties and titleKey,
// and names it; InvalidOperationError when the view does not load.
QQuickItem* CreatePageItem(QQmlEngine& engine, QStringView titleKey, QStringView objectName, QStringView fileName,
                           QVariantMap initialProperties);

namespace detail {
// The grid model a page owns; pages without one keep an empty QObject pointer.
template <class TTraits>
struct PageGridModel {
    using Type = QObject;
};
template <class TTraits>
requires requires { typename TTraits::GridModel; }
struct PageGridModel<TTraits> {
    using Type = typename TTraits::GridModel;
};
} // namespace detail

// A sidebar page: its item, built from its view over its view model. The
// container holds one per page, built the first time its entry is shown.
template <class TViewModel>
class PageView final {
public:
    using ViewModelType = TViewModel;
    using Traits = PageTraits<TViewModel>;
    using GridModel = typename detail::PageGridModel<Traits>::Type;
    static constexpr bool HasGrid = requires { typename Traits::GridModel; };

    PageView(QQmlEngine& engine, std::shared_ptr<TViewModel> vm) : _vm(std::move(vm)) {
        QVariantMap properties{{QStringLiteral("viewModel"), QVariant::fromValue(_vm.get())}};
        if constexpr (HasGrid) {
            _grid = Traits::MakeGrid(*_vm);
            properties.insert(QStringLiteral("gridModel"), QVariant::fromValue(_grid.get()));
        }
        _item = CreatePageItem(engine, Traits::TitleKey, Traits::ObjectName, Traits::FileName, std::move(properties));
    }
    // The page goes before its grid and view model, so no binding sees them gone.
    ~PageView() { delete _item.data(); }
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    QQuickItem* Item() const { return _item; }
    TViewModel* ViewModel() const { return _vm.get(); }
    GridModel* Grid() const requires HasGrid { return _grid.get(); }

private:
    std::shared_ptr<TViewModel> _vm;
    std::unique_ptr<GridModel> _grid;
    QPointer<QQuickItem> _item;
};

} // namespace velquist::views
