#pragma once
// The boundary of every command and callback: whatever it throws is logged
// here and goes no further, so no exception crosses the Qt event loop.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "velquist/core/Services/Logging.h"

namespace velquist::threading {

template <class F>
bool Guarded(const std::shared_ptr<logging::Logger>& logger, std::string_view what, F&& action) noexcept {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        if (logger) {
            logger->Error(e, "{Action} failed", std::string(what));
        }
    } catch (...) {
        if (logger) {
            logger->Error("{Action} failed with an unknown error", std::string(what));
        }
    }
    return false;
}

} // namespace velquist::threading
