#include "Ifc/StepArgument.h"

#include "Ifc/StepStrings.h"

StepArgument::StepArgument(StepArgumentType kind, const allocator_type& allocator)
    : kind(kind), text(allocator), items(allocator)
{
}

StepArgument::StepArgument(const allocator_type& allocator)
    : StepArgument(EUndefined, allocator)
{
}

StepArgument::StepArgument(const std::wstring& text, const allocator_type& allocator)
    : kind(EString), text(StepStrings::Encode(text), allocator), items(allocator)
{
}

StepArgument::StepArgument(const wchar_t* text, const allocator_type& allocator)
    : StepArgument(std::wstring(text != nullptr ? text : L""), allocator)
{
}

StepArgument::StepArgument(const std::string& text, const allocator_type& allocator)
    : kind(EString), text(StepStrings::EncodeNarrow(text), allocator), items(allocator)
{
}

StepArgument::StepArgument(const char* text, const allocator_type& allocator)
    : StepArgument(std::string(text != nullptr ? text : ""), allocator)
{
}

StepArgument::StepArgument(double value, const allocator_type& allocator)
    : kind(EReal), text(allocator), real(value), items(allocator)
{
}

StepArgument::StepArgument(int64_t value, const allocator_type& allocator)
    : kind(EInteger), text(allocator), integer(value), items(allocator)
{
}

StepArgument::StepArgument(bool value, const allocator_type& allocator)
    : kind(EConstant), text(value ? "T" : "F", allocator), items(allocator)
{
}

StepArgument::StepArgument(StepArgument&& other)
    : StepArgument(std::move(other), allocator_type())
{
}

StepArgument::StepArgument(const StepArgument& other, const allocator_type& allocator)
    : kind(other.kind), text(other.text, allocator), real(other.real), integer(other.integer), items(other.items, allocator)
{
}

StepArgument::StepArgument(StepArgument&& other, const allocator_type& allocator)
    : kind(other.kind), text(std::move(other.text), allocator), real(other.real), integer(other.integer),
      items(std::move(other.items), allocator)
{
}

void StepArgument::SetStringValue(const std::wstring& value)
{
    text = StepStrings::Encode(value);
}

std::wstring StepArgument::GetUnescapedStringValue() const
{
    return StepStrings::Decode(std::string(text));
}

void StepArgument::Reset()
{
    kind = EUndefined;
    text.clear();
    real = 0.0;
    items.clear();
}
