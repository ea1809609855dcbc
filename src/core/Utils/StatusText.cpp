#include "velquist/core/Utils/StatusText.h"

#include <cctype>

namespace velquist::utils {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<std::string> RequirementsStatusColor(int status) {
    switch (status) {
    case 0:
        return "#FFE3F6C5";
    case 1:
        return "#FFFEEECC";
    case 2:
        return "#FFFEDDD2";
    default:
        return std::nullopt;
    }
}

std::string RequirementsStatusTip(int status, std::string_view parameter, const i18n::TextLookup& lookup) {
    try {
        const std::string key = status == 0   ? "Dashboard.MeetsRequirements"
                                : status == 1 ? "Dashboard.MeetsMinimumRequirements"
                                              : "Dashboard.DoesNotMeetRequirements";
        std::string text = lookup.Find(key).value_or(key.substr(std::string_view("Dashboard.").size()));
        if (EqualsIgnoreCase(parameter, "AntiVirus") && key.find("MeetsRequirements") == std::string::npos)
            text += "\n" + lookup.Find("Dashboard.AttentionAntiVirus").value_or("");
        return text;
    } catch (...) {
        return "DoesNotMeetRequirements";
    }
}

std::string BatteryStatusText(std::uint16_t code, const i18n::TextLookup& lookup) {
    return lookup.Find("Dashboard.Field.Battery.Status" + std::to_string(code)).value_or("-");
}

} // namespace velquist::utils
