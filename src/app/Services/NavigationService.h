#pragma once
#include <memory>

#include "Services/ServiceProvider.h"

namespace velquist::services {

// Hands out the page views of the sidebar from the container, so a page is
// built the first time its entry is shown and the same one every time after.
class NavigationService {
public:
    explicit NavigationService(ServiceProvider& services) : _services(services) {}

    // The container's instance of TView; InvalidOperationError when TView is
    // not registered.
    template <class TView>
    std::shared_ptr<TView> Create() {
        return _services.GetRequiredService<TView>();
    }

private:
    ServiceProvider& _services;
};

} // namespace velquist::services
