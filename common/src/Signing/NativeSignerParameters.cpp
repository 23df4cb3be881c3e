/*
 * Builds the signer's argument vector by appending pairs of option and value, field after field.
 * Three helpers decide by the kind of field whether its pair appears, and they add both halves or
 * neither, so an option never stands without its value.
 */
#include "Signing/NativeSignerParameters.h"

namespace {

constexpr int NotPassed = -1;

void AddText(std::vector<std::wstring>& arguments, const wchar_t* option, const std::wstring& value)
{
    // An empty text means the field is not set, so there is no way to pass an empty value.
    if (value.empty())
        return;
    arguments.push_back(option);
    arguments.push_back(value);
}

// Written for false too, so the signer is told the state explicitly.
void AddFlag(std::vector<std::wstring>& arguments, const wchar_t* option, bool value)
{
    arguments.push_back(option);
    arguments.push_back(value ? L"true" : L"false");
}

void AddCount(std::vector<std::wstring>& arguments, const wchar_t* option, int value)
{
    // Only -1 is left out: a count of 0 is a real value and is passed as "0".
    if (value == NotPassed)
        return;
    arguments.push_back(option);
    arguments.push_back(std::to_wstring(value));
}

} // namespace

std::vector<std::wstring> NativeSignerArguments(const std::wstring& executable,
    const NativeSignerParameters& parameters)
{
    // The program itself comes first, as the usual place of argument zero.
    std::vector<std::wstring> arguments{executable};
    AddText(arguments, L"--input", parameters.input);
    AddText(arguments, L"--directory", parameters.directory);
    AddText(arguments, L"--filelist", parameters.filelist);
    AddText(arguments, L"--output", parameters.output);
    AddText(arguments, L"--image", parameters.image);
    AddText(arguments, L"--thumbprint", parameters.thumbprint);
    AddText(arguments, L"--reason", parameters.reason);
    AddText(arguments, L"--location", parameters.location);
    AddText(arguments, L"--contact", parameters.contact);
    AddText(arguments, L"--config", parameters.config);
    AddFlag(arguments, L"--consoleOutput", parameters.consoleOutput);
    AddFlag(arguments, L"--includeSignatureText", parameters.includeSignatureText);
    AddCount(arguments, L"--remainingTimeStamps", parameters.remainingTimeStamps);
    AddCount(arguments, L"--monthlyLimit", parameters.monthlyLimit);
    AddText(arguments, L"--resetDate", parameters.resetDate);
    AddText(arguments, L"--language", parameters.language);
    return arguments;
}
