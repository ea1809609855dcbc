#include "velquist/core/Services/UpdaterLogger.h"

#include "velquist/core/Services/Logging.h"
#include "velquist/core/i18n/CompositeFormat.h"

namespace velquist::services {

void UpdaterLogger::PrintMessage(std::string_view message, const std::vector<std::string>& arguments) const noexcept {
    static const auto logger = logging::GetLogger("UpdaterLogger");
    try {
        std::vector<i18n::FormatArgument> values(arguments.begin(), arguments.end());
        const std::string text = i18n::CompositeFormat(message, values);
        // The filled text is the whole message: braces in it are not placeholders again.
        logger->Info("{Message}", text);
    } catch (const std::exception& error) {
        logger->Error(error, "Writing an updater message failed");
    } catch (...) {}
}

} // namespace velquist::services
