#include "Services/ServiceProvider.h"

#include <cstdlib>
#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace velquist::services {

std::string DemangledTypeName(const char* mangledName) {
#if defined(__GNUC__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
    if (status == 0 && name) {
        return name.get();
    }
#endif
    return mangledName;
}

void ServiceCollection::Add(const std::type_info& type, Factory factory, std::shared_ptr<void> instance) {
    if (Find(type) != nullptr) {
        throw platform::InvalidOperationError("Service already registered: " + DemangledTypeName(type.name()));
    }
    _registrations.push_back(
        Registration{type, DemangledTypeName(type.name()), std::move(factory), std::move(instance)});
}

const ServiceCollection::Registration* ServiceCollection::Find(std::type_index type) const {
    for (const auto& registration : _registrations) {
        if (registration.Type == type) {
            return &registration;
        }
    }
    return nullptr;
}

std::vector<std::type_index> ServiceCollection::Order() const {
    std::vector<std::type_index> order;
    order.reserve(_registrations.size());
    for (const auto& registration : _registrations) {
        order.push_back(registration.Type);
    }
    return order;
}

ServiceProvider::ServiceProvider(ServiceCollection services) {
    for (auto& registration : services._registrations) {
        _order.push_back(registration.Type);
        _entries.emplace(registration.Type, Entry{std::move(registration.Name), std::move(registration.Create),
                                                  std::move(registration.Instance), false});
    }
}

std::shared_ptr<void> ServiceProvider::Resolve(std::type_index type, bool required) {
    // Recursive: a factory resolves its own dependencies on the same thread.
    std::lock_guard lock(_mutex);
    auto it = _entries.find(type);
    if (it == _entries.end()) {
        if (required) {
            throw platform::InvalidOperationError("No service registered for type " + DemangledTypeName(type.name()));
        }
        return nullptr;
    }
    Entry& entry = it->second;
    if (entry.Instance) {
        return entry.Instance;
    }
    if (entry.Creating) {
        throw platform::InvalidOperationError("Circular dependency while creating " + entry.Name);
    }
    entry.Creating = true;
    try {
        auto instance = entry.Create(*this);
        entry.Creating = false;
        if (!instance) {
            throw platform::InvalidOperationError("The factory of " + entry.Name + " returned nothing");
        }
        entry.Instance = std::move(instance);
    } catch (...) {
        entry.Creating = false;
        throw;
    }
    return entry.Instance;
}

bool ServiceProvider::IsCreated(std::type_index type) const {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(type);
    return it != _entries.end() && it->second.Instance != nullptr;
}

} // namespace velquist::services
