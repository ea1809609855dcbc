#include "Events/Messenger.h"

#include <algorithm>

namespace velquist::events {

Messenger& Messenger::Default() {
    static Messenger instance;
    return instance;
}

void Messenger::Add(std::type_index type, QObject* recipient, std::optional<QString> token, Call call) {
    std::lock_guard lock(_mutex);
    auto& list = _registrations[type];
    std::erase_if(list, [](const Registration& r) { return r.Recipient.isNull(); });
    for (const auto& registration : list) {
        if (registration.Recipient == recipient && registration.Token == token) {
            throw platform::InvalidOperationError("The recipient is already registered for this message and channel.");
        }
    }
    list.push_back(Registration{recipient, std::move(token), std::move(call)});
}

void Messenger::Deliver(std::type_index type, const std::optional<QString>& token, const void* message) {
    std::vector<Registration> targets;
    {
        std::lock_guard lock(_mutex);
        auto it = _registrations.find(type);
        if (it == _registrations.end()) {
            return;
        }
        std::erase_if(it->second, [](const Registration& r) { return r.Recipient.isNull(); });
        for (const auto& registration : it->second) {
            if (registration.Token == token) {
                targets.push_back(registration);
            }
        }
    }
    // Handlers run outside the lock so that they may register, unregister or send.
    for (auto& target : targets) {
        if (QObject* recipient = target.Recipient.data()) {
            target.Handler(recipient, message);
        }
    }
}

void Messenger::Remove(std::type_index type, QObject* recipient, const std::optional<QString>& token) {
    std::lock_guard lock(_mutex);
    auto it = _registrations.find(type);
    if (it != _registrations.end()) {
        std::erase_if(it->second, [&](const Registration& r) {
            return r.Recipient.isNull() || (r.Recipient == recipient && r.Token == token);
        });
    }
}

bool Messenger::Contains(std::type_index type, QObject* recipient, const std::optional<QString>& token) const {
    std::lock_guard lock(_mutex);
    auto it = _registrations.find(type);
    if (it == _registrations.end()) {
        return false;
    }
    return std::any_of(it->second.begin(), it->second.end(), [&](const Registration& r) {
        return !r.Recipient.isNull() && r.Recipient == recipient && r.Token == token;
    });
}

void Messenger::UnregisterAll(QObject* recipient) {
    std::lock_guard lock(_mutex);
    for (auto& [type, list] : _registrations) {
        std::erase_if(list, [&](const Registration& r) { return r.Recipient.isNull() || r.Recipient == recipient; });
    }
}

} // namespace velquist::events
