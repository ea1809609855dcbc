#pragma once
// The built-in processor rating table and the name-token match that finds a
// processor's row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::utils {

struct CpuRating {
    std::string Name;
    std::int32_t Rating = 0;
    std::string Token; // CpuNameToken(Name), worked out once when the table is built
};

class GlobalData {
public:
    GlobalData() = delete;

    // Every row in table order (ascending name, ignoring case; the Chinese-script
    // row last). Built on first use; never changes afterwards.
    static const std::vector<CpuRating>& CPURoot();

    // The first run of 3 to 10 characters out of  , + - 0-9 A E F H K L M P Q R
    // S T U W X e i  (case-sensitive), taken as long as it goes up to 10
    // characters; empty when the name holds no such run.
    static std::string CpuNameToken(std::string_view name);

    // The rating of the last row whose token equals the processor name's token;
    // nullopt when no row shares it.
    static std::optional<std::int32_t> FindMultithreadRating(std::string_view processorName);

    // Parses the table's text (name TAB rating per line). Used for the built-in
    // table; throws platform::ArgumentError on a malformed line and
    // platform::InvalidOperationError on a duplicate name.
    static std::vector<CpuRating> ParseTable(std::string_view tsv);
};

} // namespace velquist::utils
