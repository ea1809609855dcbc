#pragma once
#include <QtQml/qqmlregistration.h>

#include "Models/ObservableObject.h"

namespace velquist::viewmodels {

// The observable base of the page and window view models.
class ViewModelBase : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
public:
    explicit ViewModelBase(QObject* parent = nullptr) : ObservableObject(parent) {}
};

} // namespace velquist::viewmodels
