// What the module tells QML's tools about its C++ types (the type registrar's
// velquist_app.qmltypes, which qmllint and the binding compiler read).
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QMetaProperty>

#include "AppTestSupport.h"
#include "MessageBox/MessageBoxModels.h"
#include "Models/DriverItemEntry.h"
#include "Models/Hardware/HardwareInfoSnapshot.h"
#include "Models/Hardware/HardwareModels.h"
#include "Models/ObjectListModel.h"
#include "Models/RuntimeCheckItemModel.h"
#include "Models/RuntimeItemGridModel.h"
#include "Models/ScannerClientInfo.h"
#include "Models/ScannerClientListModel.h"
#include "Notifications/NotificationManager.h"
#include "Themes/Theme.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/MenuItemViewModel.h"
#include "ViewModels/RelayCommand.h"
#include "ViewModels/TabItemViewModel.h"
#include "i18n/Localization.h"

namespace {

struct TypeInfo {
    std::string AccessSemantics;
    std::string Prototype;
};

std::string Quoted(const std::string& line) {
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    return first == std::string::npos || last == first ? std::string() : line.substr(first + 1, last - first - 1);
}

// The module's components by C++ name; only a component's own lines count
// (those of its properties, methods and enums sit deeper).
std::map<std::string, TypeInfo> ReadComponents(const std::string& text) {
    std::map<std::string, TypeInfo> components;
    const std::string componentIndent(8, ' ');
    std::istringstream lines(text);
    std::string line;
    std::string name;
    TypeInfo info;
    auto flush = [&] {
        if (!name.empty()) components[name] = info;
        name.clear();
        info = {};
    };
    while (std::getline(lines, line)) {
        if (line == "    Component {") {
            flush();
        } else if (line.rfind(componentIndent, 0) == 0 && line.size() > componentIndent.size() &&
                   line[componentIndent.size()] != ' ') {
            const std::string field = line.substr(componentIndent.size());
            if (field.rfind("name: ", 0) == 0) name = Quoted(field);
            if (field.rfind("accessSemantics: ", 0) == 0) info.AccessSemantics = Quoted(field);
            if (field.rfind("prototype: ", 0) == 0) info.Prototype = Quoted(field);
        }
    }
    flush();
    return components;
}

TEST(ModuleTypeInfoTest, EveryObjectTypeOfTheModuleNamesABaseTheToolsKnow) {
    const std::string text = velquist::testsupport::ReadText(VELQUIST_APP_QMLTYPES);
    ASSERT_FALSE(text.empty()) << VELQUIST_APP_QMLTYPES;
    const auto components = ReadComponents(text);

    std::vector<std::string> objectTypes;
    for (const auto& [name, info] : components) {
        if (name.rfind("velquist::", 0) != 0 || info.AccessSemantics != "reference") continue;
        objectTypes.push_back(name);
        // Without a base the tools do not take the type for a QObject and know none of its members.
        EXPECT_FALSE(info.Prototype.empty()) << name << " has no base type";
        if (info.Prototype.rfind("velquist::", 0) == 0) {
            EXPECT_TRUE(components.count(info.Prototype)) << name << " names an unknown base " << info.Prototype;
        }
    }
    // The types QML binds to all come through: the view models and the records they hand out.
    for (const char* name : {"velquist::viewmodels::ViewModelBase", "velquist::viewmodels::MainViewModel",
                             "velquist::viewmodels::MainWindowViewModel", "velquist::viewmodels::DashboardViewModel",
                             "velquist::viewmodels::PowerViewModel", "velquist::models::RuntimeCheckItemModel",
                             "velquist::models::hardware::GpuInfo"}) {
        EXPECT_TRUE(components.count(name)) << name;
    }
    EXPECT_EQ(components.at("velquist::viewmodels::PowerViewModel").Prototype, "velquist::viewmodels::ViewModelBase");
    EXPECT_EQ(components.at("velquist::viewmodels::ViewModelBase").Prototype, "velquist::models::ObservableObject");
    EXPECT_EQ(components.at("velquist::models::RuntimeCheckItemModel").Prototype, "velquist::models::ObservableObject");
}

// None of these properties is overridden, so each is FINAL: the binding
// compiler compiles a binding over a member only when it cannot be shadowed.
TEST(ModuleTypeInfoTest, ThePropertiesOfTheSharedModelsCommandsAndThemeAreFinal) {
    namespace hw = velquist::models::hardware;
    using namespace velquist;
    const QMetaObject* types[] = {
        &hw::OperatingSystemInfo::staticMetaObject,
        &hw::MemoryInfo::staticMetaObject,
        &hw::CpuCoreInfo::staticMetaObject,
        &hw::CpuInfo::staticMetaObject,
        &hw::GpuInfo::staticMetaObject,
        &hw::VolumeInfo::staticMetaObject,
        &hw::PartitionInfo::staticMetaObject,
        &hw::DiskInfo::staticMetaObject,
        &hw::BatteryInfo::staticMetaObject,
        &hw::ComputerSystemInfo::staticMetaObject,
        &hw::AntivirusProductInfo::staticMetaObject,
        &hw::NetworkAdapterInfo::staticMetaObject,
        &hw::HardwareInfoSnapshot::staticMetaObject,
        &models::ObjectListModel::staticMetaObject,
        &models::ScannerClientListModel::staticMetaObject,
        &models::ScannerClientInfo::staticMetaObject,
        &models::RuntimeCheckItemModel::staticMetaObject,
        &models::RuntimeItemGridModel::staticMetaObject,
        &models::DriverItemEntry::staticMetaObject,
        &viewmodels::TabItemViewModel::staticMetaObject,
        &viewmodels::MenuItemViewModel::staticMetaObject,
        &viewmodels::RelayCommand::staticMetaObject,
        &viewmodels::AsyncRelayCommand::staticMetaObject,
        &themes::Theme::staticMetaObject,
        &i18n::Localization::staticMetaObject,
        &notifications::NotificationListModel::staticMetaObject,
        &notifications::NotificationManager::staticMetaObject,
        &messagebox::MessageBoxButtonModel::staticMetaObject,
        &messagebox::MessageBoxViewModel::staticMetaObject,
    };
    for (const QMetaObject* type : types) {
        // Only the type's own properties: those of its Qt base are Qt's.
        EXPECT_LT(type->propertyOffset(), type->propertyCount()) << type->className() << " declares no property";
        for (int i = type->propertyOffset(); i < type->propertyCount(); ++i) {
            const QMetaProperty property = type->property(i);
            EXPECT_TRUE(property.isFinal()) << type->className() << "::" << property.name();
        }
    }
}

} // namespace
