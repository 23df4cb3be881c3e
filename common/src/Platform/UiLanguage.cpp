#include "Platform/UiLanguage.h"

#include <cstdlib>
#include <mutex>

namespace Platform {
namespace {

struct LanguageId {
    const char* code;
    int id;
};

// Primary language ids of the languages a user interface is likely to run in.
constexpr LanguageId kLanguageIds[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c}, {"he", 0x0d}, {"hu", 0x0e},
    {"is", 0x0f}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1a}, {"sk", 0x1b},
    {"sq", 0x1c}, {"sv", 0x1d}, {"th", 0x1e}, {"tr", 0x1f}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25},
    {"lv", 0x26}, {"lt", 0x27},
};

constexpr int kEnglish = 0x09;

std::mutex g_overrideMutex;
std::string g_override;

std::string EnvironmentLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return std::string();
}

} // namespace

int PrimaryLanguageIdOfLocale(const std::string& locale)
{
    // The language is the part before the territory, codeset and modifier.
    std::string language = locale.substr(0, locale.find_first_of("_.@-"));
    if (language.empty() || language == "C" || language == "POSIX")
        return kEnglish;
    for (char& character : language) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    for (const LanguageId& entry : kLanguageIds) {
        if (language == entry.code)
            return entry.id;
    }
    return 0;
}

int UiPrimaryLanguageId()
{
    std::string locale;
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        locale = g_override;
    }
    if (locale.empty())
        locale = EnvironmentLocale();
    return PrimaryLanguageIdOfLocale(locale);
}

void SetUiLocaleOverride(const std::string& locale)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_override = locale;
}

} // namespace Platform
