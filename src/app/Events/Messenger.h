#pragma once
// Typed messages between objects that do not know each other. Recipients are
// held weakly: a destroyed recipient is dropped, never called. A message goes
// to the recipients of its type on its channel (the default channel, or one
// named by a token), synchronously, on the sending thread.
#include <functional>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "velquist/platform/Errors.h"

namespace velquist::events {

class Messenger {
public:
    static Messenger& Default();

    // Registers recipient for TMessage on the default channel (no token) or
    // on the channel of token. A second registration of the same recipient,
    // type and channel is an InvalidOperationError.
    template <class TMessage, class TRecipient>
    void Register(TRecipient* recipient, std::optional<QString> token,
                  std::function<void(TRecipient*, const TMessage&)> handler) {
        static_assert(std::is_base_of_v<QObject, TRecipient>, "recipients are QObjects");
        if (recipient == nullptr || !handler) {
            throw platform::ArgumentError("recipient");
        }
        auto call = [handler = std::move(handler)](QObject* target, const void* message) {
            handler(static_cast<TRecipient*>(target), *static_cast<const TMessage*>(message));
        };
        Add(typeid(TMessage), recipient, std::move(token), std::move(call));
    }

    template <class TMessage>
    void Send(const TMessage& message) {
        Deliver(typeid(TMessage), std::nullopt, &message);
    }

    template <class TMessage>
    void Send(const TMessage& message, const QString& token) {
        Deliver(typeid(TMessage), token, &message);
    }

    template <class TMessage>
    void Unregister(QObject* recipient, const std::optional<QString>& token = std::nullopt) {
        Remove(typeid(TMessage), recipient, token);
    }

    template <class TMessage>
    bool IsRegistered(QObject* recipient, const std::optional<QString>& token = std::nullopt) const {
        return Contains(typeid(TMessage), recipient, token);
    }

    void UnregisterAll(QObject* recipient);

private:
    using Call = std::function<void(QObject*, const void*)>;
    struct Registration {
        QPointer<QObject> Recipient;
        std::optional<QString> Token;
        Call Handler;
    };

    void Add(std::type_index type, QObject* recipient, std::optional<QString> token, Call call);
    void Deliver(std::type_index type, const std::optional<QString>& token, const void* message);
    void Remove(std::type_index type, QObject* recipient, const std::optional<QString>& token);
    bool Contains(std::type_index type, QObject* recipient, const std::optional<QString>& token) const;

    mutable std::mutex _mutex;
    std::unordered_map<std::type_index, std::vector<Registration>> _registrations;
};

} // namespace velquist::events
