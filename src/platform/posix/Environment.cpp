#include "velquist/platform/Environment.h"

#include <cstdlib>

namespace velquist::platform {

std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string ExpandEnvironmentVariables(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto open = text.find('%', i);
        if (open == std::string::npos) break;
        const auto close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, i, open - i);
        const std::string name = text.substr(open + 1, close - open - 1);
        if (auto value = GetEnvironmentVariable(name))
            out += *value;
        else
            out.append(text, open, close - open + 1); // unknown: kept as written, both '%' included
        i = close + 1;
    }
    out.append(text, i, std::string::npos);
    return out;
}

std::filesystem::path SystemDriveRoot() { return "/"; }

} // namespace velquist::platform
