// The exports of the localised texts and of the language records.
#include <algorithm>
#include <cstring>

#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Flat/FlatBorder.h"

namespace {

// A character beyond U+FFFF takes two UTF-16 units, the first in D800 to DBFF. CopyText tests the
// last unit it would keep, because a first half left alone is not valid text.
bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Copies the text into a field of `width` units: cut at a whole character so
// that a zero always ends it; the rest of the field is zero.
template <size_t width>
void CopyText(char16_t (&field)[width], const std::u16string& text)
{
    // One unit is held back for the ending zero. With a width of 4, a text of 5 units gives a
    // length of 3; if text[2] is the first half of a pair, the length drops to 2 and the pair is
    // left out whole.
    size_t length = std::min(text.size(), width - 1);
    if (length < text.size() && length > 0 && IsHighSurrogate(text[length - 1]))
        --length;
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(text.begin(), length, field);
}

// Fills the host's record in one copy, so that a failure leaves it untouched.
void FillRecord(KXLanguage* out, const TLang& language)
{
    // Throws instead of returning a status, so calls belong inside a Flat::Guard or
    // Flat::GuardVoid body, as in the exports below.
    if (out == nullptr)
        throw KXException(Flat::BadArgumentCode, "No language record to fill");
    KXLanguage record{};
    CopyText(record.code, Flat::Utf16OfUtf8(language.short_code));
    CopyText(record.full_code, Flat::Utf16OfUtf8(language.full_code));
    CopyText(record.display_name, Flat::Utf16Of(language.display_name));
    record.windows_id = language.windows_id;
    CopyText(record.osx_id, Flat::Utf16OfUtf8(language.osx_id));
    std::memcpy(out, &record, sizeof(record));
}

} // namespace

KXString LocalizationManager_Get(int code)
{
    return Flat::Guard("LocalizationManager_Get", KXString(nullptr), [code]() {
        return Flat::NewKXString(LocalizationManager::GetW(static_cast<LocalizedStringCode>(code)));
    });
}

KXString LocalizationManager_GetCode(const char* key)
{
    return Flat::Guard("LocalizationManager_GetCode", KXString(nullptr),
        [key]() { return Flat::NewKXString(LocalizationManager::GetByCode(key != nullptr ? key : "")); });
}

int LocalizationManager_GetLanguagesCount(void)
{
    return Flat::Guard("LocalizationManager_GetLanguagesCount", Flat::FailedInt,
        []() { return static_cast<int>(LocalizationManager::GetLanguagesList().size()); });
}

// Returns true only after the record is filled. An index outside the list gives false and leaves
// out untouched; with a count of 3 the last index is 2.
bool LocalizationManager_GetLanguage(KXLanguage* out, int index)
{
    return Flat::Guard("LocalizationManager_GetLanguage", false, [out, index]() {
        const std::vector<TLang>& languages = LocalizationManager::GetLanguagesList();
        if (Flat::IndexOutside("LocalizationManager_GetLanguage", index, languages.size()))
            return false;
        // The range test has to come before this cast, as a negative index would turn into a huge
        // size_t.
        FillRecord(out, languages[static_cast<size_t>(index)]);
        return true;
    });
}

void LocalizationManager_GetLang(KXLanguage* out, const char16_t* name)
{
    Flat::GuardVoid("LocalizationManager_GetLang", [out, name]() {
        const std::wstring wanted = Flat::WideOf(name);
        // The pointer refers to a local of this lambda, which lives through the call. A null name
        // is passed on as null and stays distinct from an empty text.
        FillRecord(out, LocalizationManager::GetLang(name != nullptr ? &wanted : nullptr));
    });
}

void LocalizationManager_GetLangFromWindows(KXLanguage* out, int windowsId)
{
    Flat::GuardVoid("LocalizationManager_GetLangFromWindows",
        [out, windowsId]() { FillRecord(out, LocalizationManager::GetLangFromWindows(windowsId)); });
}

void LocalizationManager_GetLangFromOSX(KXLanguage* out, const char* osxId)
{
    Flat::GuardVoid("LocalizationManager_GetLangFromOSX", [out, osxId]() {
        FillRecord(out, LocalizationManager::GetLangFromOSX(osxId != nullptr ? osxId : ""));
    });
}

void LocalizationManager_ReloadLocalizations(int rereadConfiguration)
{
    Flat::GuardVoid("LocalizationManager_ReloadLocalizations",
        [rereadConfiguration]() { LocalizationManager::ReloadLocalizations(rereadConfiguration != 0); });
}
