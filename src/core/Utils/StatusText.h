#pragma once
// What the dashboard's converters make of a requirement status, a battery
// status code and a byte count, as plain functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velquist/core/i18n/TextLookup.h"

namespace velquist::utils {

// The card colour of a status (0, 1, 2) as "#AARRGGBB"; nullopt for any other
// value (a transparent card).
std::optional<std::string> RequirementsStatusColor(int status);

// The verdict text of a status; with parameter "AntiVirus" (any case) the
// antivirus warning follows on a new line for every status but 0.
std::string RequirementsStatusTip(int status, std::string_view parameter,
                                  const i18n::TextLookup& lookup = i18n::TextLookup::Default());

// The text of "Dashboard.Field.Battery.Status<code>"; "-" when there is none.
std::string BatteryStatusText(std::uint16_t code, const i18n::TextLookup& lookup = i18n::TextLookup::Default());

} // namespace velquist::utils
