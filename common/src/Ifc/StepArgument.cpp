/*
 * Builds argument values from C++ types, the constructor deciding the kind. Strings are stored in
 * encoded form, so reading them back as text goes through the decoder.
 */
#include "Ifc/StepArgument.h"

#include "Ifc/StepStrings.h"

StepArgument::StepArgument(StepArgumentType kind)
    : kind(kind)
{
}

StepArgument::StepArgument(const std::wstring& text)
    : kind(EString), text(StepStrings::Encode(text))
{
}

StepArgument::StepArgument(const wchar_t* text)
    : StepArgument(std::wstring(text != nullptr ? text : L""))
{
}

StepArgument::StepArgument(const std::string& text)
    : kind(EString), text(StepStrings::EncodeNarrow(text))
{
}

// Without the overloads for character pointers a literal would convert to bool and become a
// constant. Null is replaced because std::string can't be built from it.
StepArgument::StepArgument(const char* text)
    : StepArgument(std::string(text != nullptr ? text : ""))
{
}

StepArgument::StepArgument(double value)
    : kind(EReal), real(value)
{
}

StepArgument::StepArgument(int64_t value)
    : kind(EInteger), integer(value)
{
}

StepArgument::StepArgument(bool value)
    : kind(EConstant), text(value ? "T" : "F")
{
}

void StepArgument::SetStringValue(const std::wstring& value)
{
    text = StepStrings::Encode(value);
}

std::wstring StepArgument::GetUnescapedStringValue() const
{
    return StepStrings::Decode(text);
}

void StepArgument::Reset()
{
    kind = EUndefined;
    text.clear();
    real = 0.0;
    items.clear();
}
