#pragma once
// The application's service container: singletons keyed by type, created lazily
// by their factories on first resolution, or handed in as ready instances.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "velquist/platform/Errors.h"

namespace velquist::services {

class ServiceProvider;

std::string DemangledTypeName(const char* mangledName);

class ServiceCollection {
public:
    using Factory = std::function<std::shared_ptr<void>(ServiceProvider&)>;

    // A singleton that the container builds on first resolution.
    template <class T>
    void AddSingleton(std::function<std::shared_ptr<T>(ServiceProvider&)> factory) {
        Add(
            typeid(T),
            [factory = std::move(factory)](ServiceProvider& provider) -> std::shared_ptr<void> {
                return factory(provider);
            },
            nullptr);
    }

    // A singleton built by the caller while the collection is filled.
    template <class T>
    void AddSingletonInstance(std::shared_ptr<T> instance) {
        if (!instance) {
            throw platform::ArgumentError("instance");
        }
        Add(typeid(T), nullptr, std::static_pointer_cast<void>(std::move(instance)));
    }

    template <class T>
    bool Contains() const {
        return Find(typeid(T)) != nullptr;
    }

    // The registered types in registration order.
    std::vector<std::type_index> Order() const;

private:
    friend class ServiceProvider;
    struct Registration {
        std::type_index Type;
        std::string Name;
        Factory Create;
        std::shared_ptr<void> Instance;
    };

    void Add(const std::type_info& type, Factory factory, std::shared_ptr<void> instance);
    const Registration* Find(std::type_index type) const;

    std::vector<Registration> _registrations;
};

class ServiceProvider {
public:
    explicit ServiceProvider(ServiceCollection services);
    ServiceProvider(const ServiceProvider&) = delete;
    ServiceProvider& operator=(const ServiceProvider&) = delete;

    // The singleton registered for T; InvalidOperationError when T is not
    // registered or its creation depends on itself. A factory's failure
    // propagates and leaves the row uncreated.
    template <class T>
    std::shared_ptr<T> GetRequiredService() {
        return std::static_pointer_cast<T>(Resolve(typeid(T), true));
    }

    // As GetRequiredService, but nullptr when T is not registered.
    template <class T>
    std::shared_ptr<T> GetService() {
        return std::static_pointer_cast<T>(Resolve(typeid(T), false));
    }

    template <class T>
    bool IsCreated() const {
        return IsCreated(typeid(T));
    }

    const std::vector<std::type_index>& RegistrationOrder() const { return _order; }

private:
    struct Entry {
        std::string Name;
        ServiceCollection::Factory Create;
        std::shared_ptr<void> Instance;
        bool Creating = false;
    };

    std::shared_ptr<void> Resolve(std::type_index type, bool required);
    bool IsCreated(std::type_index type) const;

    mutable std::recursive_mutex _mutex;
    std::unordered_map<std::type_index, Entry> _entries;
    std::vector<std::type_index> _order;
};

} // namespace velquist::services
