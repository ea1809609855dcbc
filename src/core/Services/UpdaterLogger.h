#pragma once
// The self-updater's diagnostics, into the program's log at level Info.
#include <string>
#include <string_view>
#include <vector>

namespace velquist::services {

class UpdaterLogger {
public:
    // The message with "{0}", "{1}" ... filled from the arguments in order.
    // A failure to write is logged at level Error instead; nothing throws.
    void PrintMessage(std::string_view message, const std::vector<std::string>& arguments = {}) const noexcept;

    template <typename... Args>
    void Print(std::string_view message, const Args&... arguments) const noexcept {
        try {
            PrintMessage(message, std::vector<std::string>{std::string(arguments)...});
        } catch (...) {}
    }
};

} // namespace velquist::services
