#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace velquist::models {

// One downloadable graphics driver: its version in the vendor's short form
// ("566.36", which also names its download folder), the installer's address on
// the vendor's site and the same installer in the maker's storage.
struct DriverItem {
    std::string Name;
    std::string DownloadUrl;
    std::string BackupUrl;

    DriverItem() = default;
    DriverItem(std::string name, std::string downloadUrl, std::string backupUrl)
        : Name(std::move(name)), DownloadUrl(std::move(downloadUrl)), BackupUrl(std::move(backupUrl)) {}

    friend bool operator==(const DriverItem&, const DriverItem&) = default;

    // "DriverItem { Name = ..., DownloadUrl = ..., BackupUrl = ... }"
    std::string ToString() const;
};

} // namespace velquist::models

template <>
struct std::hash<velquist::models::DriverItem> {
    std::size_t operator()(const velquist::models::DriverItem& item) const noexcept;
};
