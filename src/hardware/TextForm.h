#pragma once
// Builds a record's text form: "Name: value" lines, each ended by CR LF.
#include <cstdint>
#include <string>
#include <string_view>

namespace velquist::hardware {

class TextForm {
public:
    TextForm& Add(std::string_view name, std::string_view value);
    TextForm& Add(std::string_view name, const char* value) { return Add(name, std::string_view(value)); }
    TextForm& Add(std::string_view name, const std::string& value) { return Add(name, std::string_view(value)); }
    TextForm& Add(std::string_view name, std::uint64_t value);
    TextForm& Add(std::string_view name, std::uint32_t value) { return Add(name, std::uint64_t{value}); }
    TextForm& Add(std::string_view name, std::uint16_t value) { return Add(name, std::uint64_t{value}); }
    TextForm& Add(std::string_view name, std::uint8_t value) { return Add(name, std::uint64_t{value}); }
    TextForm& Add(std::string_view name, bool value);
    std::string Str() const { return _text; }

private:
    std::string _text;
};

} // namespace velquist::hardware
