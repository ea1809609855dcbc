#pragma once
#include <string>

namespace velquist::utils {

// Reads and writes keys of one INI file through the profile functions. Every
// call opens and closes the file; writes report success and raise nothing.
class IniHelper {
public:
    explicit IniHelper(std::string filePath);

    // The key's text (at most 1023 characters), or defaultValue when the file,
    // the section or the key is missing. Never fails: a file that is there but
    // cannot be read (a folder, a file that cannot be opened for reading; on
    // Linux also one too large or no regular file) gives defaultValue and a
    // logged warning that says why.
    std::string GetValue(const std::string& section, const std::string& key,
                         const std::string& defaultValue = "") const;
    bool SetValue(const std::string& section, const std::string& key, const std::string& value) const;
    bool DeleteKey(const std::string& section, const std::string& key) const;
    bool DeleteSection(const std::string& section) const;

private:
    std::string _filePath;
};

} // namespace velquist::utils
