#include "velquist/hardware/Version.h"

#include "velquist/hardware/TextUtil.h"

namespace velquist::hardware {

std::optional<Version> Version::TryParse(std::string_view text) {
    auto parts = text::Split(text, ".", true);
    if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
    int values[4] = {0, 0, -1, -1};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p.empty()) return std::nullopt;
        for (char c : p)
            if (c < '0' || c > '9') return std::nullopt;
        auto v = text::ParseUnsigned(p, 0x7FFFFFFF);
        if (!v) return std::nullopt;
        values[i] = static_cast<int>(*v);
    }
    return Version{values[0], values[1], values[2], values[3]};
}

std::string Version::ToString() const {
    std::string s = std::to_string(Major) + "." + std::to_string(Minor);
    if (Build >= 0) {
        s += "." + std::to_string(Build);
        if (Revision >= 0) s += "." + std::to_string(Revision);
    }
    return s;
}

} // namespace velquist::hardware
