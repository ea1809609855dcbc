#pragma once
#include <memory>
#include <string_view>

#include "velquist/core/Services/Logging.h"

namespace velquist::services {

// Hands each class its named logger; registered once logging is configured.
class LoggerFactory {
public:
    std::shared_ptr<logging::Logger> CreateLogger(std::string_view name) const { return logging::GetLogger(name); }
};

} // namespace velquist::services
