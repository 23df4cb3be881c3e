/*
 * Builds the signer settings by laying configured values over built-in defaults. Read first fills
 * the result with defaults, then replaces them one at a time from the configuration store. Setting
 * supplies the default for an empty text property, and KeyBytes checks and converts the archive
 * key either way.
 */
#include "Signing/SignerSettings.h"

#include <algorithm>
#include <exception>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Library/utils.h"
#include "Platform/DataFolders.h"

namespace {

constexpr const wchar_t* DefaultPepper = L"Kx7pEpp3rS1gnR5";
constexpr const char* DefaultSharedSecret = "KorvexSignerSharedSecret2024";
constexpr const char* DefaultArchiveKey = "4b6f727665785369676e657241726368";
constexpr size_t ArchiveKeyDigits = 32;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string KeyBytes(const std::string& hexDigits)
{
    // A malformed key gives an empty result, not the default key: Setting falls back only when the
    // configured text is empty. So 31 digits, or 32 characters with a "g" among them, end as an
    // empty archiveKey.
    if (hexDigits.size() != ArchiveKeyDigits || !std::all_of(hexDigits.begin(), hexDigits.end(), IsHexDigit))
        return {};
    return CUtils::StringToBytes(hexDigits);
}

std::string Setting(ConfigImpl& store, const char* key, const std::string& defaultValue)
{
    const std::string value = CUtils::WstringToStringUTF8(store.GetProperty(std::string(key)));
    return value.empty() ? defaultValue : value;
}

std::wstring DefaultJavaSearchRoots()
{
    return CUtils::StringUTF8ToWstring(Platform::MachineDataFolder()) + L"/Korvex/zulu-jre8;/usr/lib/jvm";
}

} // namespace

SignerSettings SignerSettings::Read()
{
    SignerSettings settings;
    // Set before the try block, so an exception halfway keeps the defaults of the fields not
    // reached yet, while values already read stay.
    settings.pepper = DefaultPepper;
    settings.sharedSecret = DefaultSharedSecret;
    settings.archiveKey = KeyBytes(DefaultArchiveKey);
    settings.javaSearchRoots = DefaultJavaSearchRoots();
    try {
        Config config;
        ConfigImpl& store = config();
        const std::wstring pepper = store.GetProperty(std::string("signer_pepper"));
        if (!pepper.empty())
            settings.pepper = pepper;
        settings.sharedSecret = Setting(store, "signer_shared_secret", DefaultSharedSecret);
        settings.archiveKey = KeyBytes(Setting(store, "signer_archive_key", DefaultArchiveKey));
        settings.nativeSignerSha256 = CUtils::ToLowerCase(Setting(store, "native_signer_sha256", ""));
        const int timeoutSeconds = store.GetIntProperty("signer_timeout_seconds", DefaultTimeoutSeconds);
        // A configured 0 or -5 is skipped, which leaves the 3600 set by the member's initializer.
        if (timeoutSeconds >= 1)
            settings.timeoutSeconds = timeoutSeconds;
        settings.javaPath = store.GetProperty(std::string("java_path"));
        const std::wstring roots = store.GetProperty(std::string("java_search_roots"));
        if (!roots.empty())
            settings.javaSearchRoots = roots;
    } catch (const std::exception&) {
        // No configuration yet: the defaults.
    }
    return settings;
}
