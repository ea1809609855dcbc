#include "Views/Pages.h"

#include "ViewModels/RuntimeLibraryViewModel.h"

namespace velquist::views {

std::unique_ptr<models::RuntimeItemGridModel>
PageTraits<viewmodels::RuntimeLibraryViewModel>::MakeGrid(viewmodels::RuntimeLibraryViewModel& vm) {
    return std::make_unique<models::RuntimeItemGridModel>(vm.Items());
}

} // namespace velquist::views
