#include "ViewModels/TabItemViewModel.h"

#include "velquist/core/Services/Logging.h"
#include "Threading/CommandGuard.h"

namespace velquist::viewmodels {

QQuickItem* TabItemViewModel::Content() const {
    QQuickItem* view = nullptr;
    if (_createView) {
        threading::Guarded(logging::GetLogger("TabItemViewModel"), "Creating the page " + _header.toStdString(),
                           [&] { view = _createView(); });
    }
    return view;
}

} // namespace velquist::viewmodels
