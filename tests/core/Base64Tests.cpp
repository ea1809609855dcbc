#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "velquist/core/Utils/Base64.h"

namespace {
using velquist::utils::DecodeBase64Text;

TEST(Base64Tests, DecodesStandardBase64AndRefusesTheRest) {
    struct Case {
        const char* Text;
        std::optional<std::string> Canonical;
        std::optional<std::string> Lenient;
    };
    const std::vector<Case> cases = {
        {"", std::string(), std::string()},
        {"TWFu", "Man", "Man"},
        {"TWE=", "Ma", "Ma"},
        {"TQ==", "M", "M"},
        {" T W\r\nE =\t", "Ma", "Ma"},
        {"/+8=", std::string("\xff\xef"), std::string("\xff\xef")},
        // Leftover bits set: an encoder never writes these.
        {"TWF=", std::nullopt, "Ma"},
        {"TR==", std::nullopt, "M"},
        {"TWE", std::nullopt, std::nullopt},
        {"T===", std::nullopt, std::nullopt},
        {"====", std::nullopt, std::nullopt},
        {"TW=E", std::nullopt, std::nullopt},
        {"TW_E", std::nullopt, std::nullopt},
        {"TW-E", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeBase64Text(c.Text, true), c.Canonical) << c.Text;
        EXPECT_EQ(DecodeBase64Text(c.Text, false), c.Lenient) << c.Text;
    }
}

} // namespace
