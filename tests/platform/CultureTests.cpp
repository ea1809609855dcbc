#include "ScopedTestState.h"

#include "velquist/platform/Culture.h"

#include <gtest/gtest.h>

using namespace velquist::platform;

namespace {

bool LooksLikeCultureName(const std::string& name) {
    auto letters = [&](std::size_t from, std::size_t count, bool upper) {
        for (std::size_t i = from; i < from + count; ++i)
            if (i >= name.size() || !(upper ? std::isupper(static_cast<unsigned char>(name[i]))
                                            : std::islower(static_cast<unsigned char>(name[i]))))
                return false;
        return true;
    };
    if (name.size() == 2) return letters(0, 2, false);
    return name.size() >= 5 && letters(0, 2, false) && name[2] == '-';
}

#ifdef _WIN32
TEST(CultureTest, SystemGivesACultureName) {
    const std::string name = UiCultureName();
    EXPECT_TRUE(LooksLikeCultureName(name)) << name;
}
#else
TEST(CultureTest, NameComesFromTheFirstSetLocaleVariable) {
    struct Case {
        std::optional<std::string> All, Messages, Lang;
        std::string Expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", "de-DE"},
        {std::nullopt, "fr_FR.UTF-8", "de_DE.UTF-8", "fr-FR"},
        {"zh_TW.UTF-8", "fr_FR", "de_DE", "zh-TW"},
        {"", "", "pt_BR", "pt-BR"},
        {std::nullopt, std::nullopt, "el_GR.ISO-8859-7@euro", "el-GR"},
        {std::nullopt, std::nullopt, "el", "el"},
        {std::nullopt, std::nullopt, "C", "en-US"},
        {std::nullopt, std::nullopt, "POSIX", "en-US"},
        {"C.UTF-8", std::nullopt, "de_DE.UTF-8", "en-US"},
        {std::nullopt, std::nullopt, "", "en-US"},
        {std::nullopt, std::nullopt, std::nullopt, "en-US"},
        {std::nullopt, std::nullopt, "x", "en-US"},
    };
    for (const auto& c : cases) {
        vqtest::ScopedEnv all("LC_ALL", c.All);
        vqtest::ScopedEnv messages("LC_MESSAGES", c.Messages);
        vqtest::ScopedEnv lang("LANG", c.Lang);
        EXPECT_EQ(UiCultureName(), c.Expected)
            << c.All.value_or("-") << " " << c.Messages.value_or("-") << " " << c.Lang.value_or("-");
        EXPECT_TRUE(LooksLikeCultureName(UiCultureName()));
    }
}
#endif

} // namespace
