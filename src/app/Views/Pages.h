#pragma once
// The sidebar's pages: what sets each apart, and the types the container and
// the navigation know them by. A page is built with its view model, whose
// header the builder includes.
#include <memory>

#include "Models/RuntimeItemGridModel.h"
#include "Views/PageView.h"

namespace velquist::viewmodels {
class ColorMenuRestoreViewModel;
class DashboardViewModel;
class FireWallViewModel;
class NetworkAdapterViewModel;
class PowerViewModel;
class RuntimeLibraryViewModel;
class SmartAppControlViewModel;
class VideoDriverViewModel;
class YellowPointViewModel;
} // namespace velquist::viewmodels

namespace velquist::views {

template <>
struct PageTraits<viewmodels::DashboardViewModel> {
    static constexpr QStringView TitleKey = u"MainView.Dashboard";
    static constexpr QStringView ObjectName = u"DashboardView";
    static constexpr QStringView FileName = u"DashboardView.qml";
};
using DashboardView = PageView<viewmodels::DashboardViewModel>;

template <>
struct PageTraits<viewmodels::RuntimeLibraryViewModel> {
    static constexpr QStringView TitleKey = u"RuntimeEnvironmentAssistant.RuntimeLibrary";
    static constexpr QStringView ObjectName = u"RuntimeLibraryView";
    static constexpr QStringView FileName = u"RuntimeLibraryView.qml";
    // The grid shows the view model's rows through a sortable table of its own.
    using GridModel = models::RuntimeItemGridModel;
    static std::unique_ptr<GridModel> MakeGrid(viewmodels::RuntimeLibraryViewModel& vm);
};
using RuntimeLibraryView = PageView<viewmodels::RuntimeLibraryViewModel>;

template <>
struct PageTraits<viewmodels::VideoDriverViewModel> {
    static constexpr QStringView TitleKey = u"RuntimeEnvironmentAssistant.GraphicsDriver";
    static constexpr QStringView ObjectName = u"VideoDriverView";
    static constexpr QStringView FileName = u"VideoDriverView.qml";
};
using VideoDriverView = PageView<viewmodels::VideoDriverViewModel>;

template <>
struct PageTraits<viewmodels::PowerViewModel> {
    static constexpr QStringView TitleKey = u"RuntimeEnvironmentAssistant.PowerPlan";
    static constexpr QStringView ObjectName = u"PowerView";
    static constexpr QStringView FileName = u"PowerView.qml";
};
using PowerView = PageView<viewmodels::PowerViewModel>;

template <>
struct PageTraits<viewmodels::SmartAppControlViewModel> {
    static constexpr QStringView TitleKey = u"MainView.SmartAppControl";
    static constexpr QStringView ObjectName = u"SmartAppControlView";
    static constexpr QStringView FileName = u"SmartAppControlView.qml";
};
using SmartAppControlView = PageView<viewmodels::SmartAppControlViewModel>;

template <>
struct PageTraits<viewmodels::FireWallViewModel> {
    static constexpr QStringView TitleKey = u"FireWall.Title";
    static constexpr QStringView ObjectName = u"FireWallView";
    static constexpr QStringView FileName = u"FireWallView.qml";
};
using FireWallView = PageView<viewmodels::FireWallViewModel>;

template <>
struct PageTraits<viewmodels::NetworkAdapterViewModel> {
    static constexpr QStringView TitleKey = u"Dashboard.Category.NetworkAdapter";
    static constexpr QStringView ObjectName = u"NetworkAdapterView";
    static constexpr QStringView FileName = u"NetworkAdapterView.qml";
};
using NetworkAdapterView = PageView<viewmodels::NetworkAdapterViewModel>;

// The staff tools' pages.
template <>
struct PageTraits<viewmodels::YellowPointViewModel> {
    // A fixed text, not a key.
    static constexpr QStringView TitleKey = u"黄点检测";
    static constexpr QStringView ObjectName = u"YellowPointView";
    static constexpr QStringView FileName = u"YellowPointView.qml";
};
using YellowPointView = PageView<viewmodels::YellowPointViewModel>;

template <>
struct PageTraits<viewmodels::ColorMenuRestoreViewModel> {
    static constexpr QStringView TitleKey = u"ColorMenuRestore.Title";
    static constexpr QStringView ObjectName = u"ColorMenuRestoreView";
    static constexpr QStringView FileName = u"ColorMenuRestoreView.qml";
};
using ColorMenuRestoreView = PageView<viewmodels::ColorMenuRestoreViewModel>;

} // namespace velquist::views
