#include "velquist/core/Models/DriverItem.h"

namespace velquist::models {

std::string DriverItem::ToString() const {
    return "DriverItem { Name = " + Name + ", DownloadUrl = " + DownloadUrl + ", BackupUrl = " + BackupUrl + " }";
}

} // namespace velquist::models

std::size_t
std::hash<velquist::models::DriverItem>::operator()(const velquist::models::DriverItem& item) const noexcept {
    const std::hash<std::string> text;
    std::size_t seed = text(item.Name);
    for (const std::string* part : {&item.DownloadUrl, &item.BackupUrl}) {
        seed ^= text(*part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}
