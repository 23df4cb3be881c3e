#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UiLanguage.h"

TEST(UiLanguage, LocaleNamesMapToPrimaryLanguageIds)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"cs_CZ.UTF-8", 5}, {"de_AT", 7}, {"en_US.UTF-8", 9}, {"sl_SI.UTF-8@euro", 0x24}, {"sk", 0x1b},
        {"C", 9}, {"C.UTF-8", 9}, {"POSIX", 9}, {"", 9}, {"EN_gb", 9}, {"xx_YY", 0}, {"tlh", 0},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(Platform::PrimaryLanguageIdOfLocale(locale), id) << locale;
}

TEST(UiLanguage, OverrideWinsOverTheEnvironment)
{
    Platform::SetUiLocaleOverride("de_DE.UTF-8");
    EXPECT_EQ(Platform::UiPrimaryLanguageId(), 7);
    Platform::SetUiLocaleOverride("sl");
    EXPECT_EQ(Platform::UiPrimaryLanguageId(), 0x24);
    Platform::SetUiLocaleOverride("");
}
