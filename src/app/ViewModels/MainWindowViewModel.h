#pragma once
#include "ViewModels/ViewModelBase.h"

namespace velquist::viewmodels {

// The main window's data context; it has nothing of its own.
class MainWindowViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
public:
    MainWindowViewModel() = default;
};

} // namespace velquist::viewmodels
