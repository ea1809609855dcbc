#pragma once
#include <memory>

#include "Services/Logging.h"
#include "ViewModels/ViewModelBase.h"

namespace velquist::viewmodels {

// The About window's view model: one instance, shared by every About window
// that the main window opens.
class AboutWindowViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
public:
    explicit AboutWindowViewModel(std::shared_ptr<logging::Logger> logger) : _logger(std::move(logger)) {}

    const std::shared_ptr<logging::Logger>& Logger() const { return _logger; }

private:
    std::shared_ptr<logging::Logger> _logger;
};

} // namespace velquist::viewmodels
