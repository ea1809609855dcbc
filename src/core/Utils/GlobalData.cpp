#include "velquist/core/Utils/GlobalData.h"

#include "velquist/platform/Errors.h"

#include <charconv>
#include <unordered_set>

namespace velquist::utils {

namespace detail {
extern const std::string_view kCpuRatingsTsv;
}

namespace {

bool IsTokenChar(char c) {
    if (c >= '0' && c <= '9') return true;
    switch (c) {
    case ',':
    case '+':
    case '-':
    case 'e':
    case 'i':
    case 'A':
    case 'E':
    case 'F':
    case 'H':
    case 'K':
    case 'L':
    case 'M':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
    case 'T':
    case 'U':
    case 'W':
    case 'X':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string GlobalData::CpuNameToken(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size()) {
        if (!IsTokenChar(name[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < name.size() && IsTokenChar(name[end])) ++end;
        if (end - i >= 3) return std::string(name.substr(i, std::min<std::size_t>(end - i, 10)));
        i = end;
    }
    return {};
}

std::vector<CpuRating> GlobalData::ParseTable(std::string_view tsv) {
    std::vector<CpuRating> rows;
    std::unordered_set<std::string_view> names;
    std::size_t lineNumber = 0;
    while (!tsv.empty()) {
        ++lineNumber;
        const auto lf = tsv.find('\n');
        const std::string_view line = tsv.substr(0, lf);
        tsv = lf == std::string_view::npos ? std::string_view{} : tsv.substr(lf + 1);
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0)
            throw platform::ArgumentError("Rating table line " + std::to_string(lineNumber) + " has no name and tab");
        const std::string_view ratingText = line.substr(tab + 1);
        std::int32_t rating = 0;
        const auto [end, ec] = std::from_chars(ratingText.data(), ratingText.data() + ratingText.size(), rating);
        if (ec != std::errc{} || end != ratingText.data() + ratingText.size() || ratingText.empty())
            throw platform::ArgumentError("Rating table line " + std::to_string(lineNumber) + " has no whole rating");
        // The name is kept exactly, trailing blanks included.
        const std::string_view name = line.substr(0, tab);
        if (!names.insert(name).second)
            throw platform::InvalidOperationError("Rating table holds the name \"" + std::string(name) + "\" twice");
        rows.push_back(CpuRating{std::string(name), rating, CpuNameToken(name)});
    }
    return rows;
}

const std::vector<CpuRating>& GlobalData::CPURoot() {
    static const std::vector<CpuRating> table = ParseTable(detail::kCpuRatingsTsv);
    return table;
}

std::optional<std::int32_t> GlobalData::FindMultithreadRating(std::string_view processorName) {
    const std::string token = CpuNameToken(processorName);
    std::optional<std::int32_t> rating;
    for (const CpuRating& row : CPURoot())
        if (row.Token == token) rating = row.Rating;
    return rating;
}

} // namespace velquist::utils
