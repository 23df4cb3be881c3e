#include "Text/TFormatPackage.h"

#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "Library/utils.h"
#include "Text/CLocaleNumbers.h"

// The records are shared by reference with the add-ons, which build them with
// their own copies of the inline constructors: the layout must not drift.
static_assert(sizeof(TMessage) == 16 && alignof(TMessage) == 8);
static_assert(sizeof(TFormatArg) == 16 && alignof(TFormatArg) == 8);
static_assert(sizeof(TFormatPackage) == 16 + 8 * 16 + 8);
// Placeholders are built as "{" + one decimal digit + "}".
static_assert(TFormatPackage::MaxArgs <= 10);

namespace {

// Text of either width into the encoding of the output.
void Assign(std::string& out, std::string_view utf8)
{
    out.assign(utf8);
}

void Assign(std::string& out, const std::wstring& wide)
{
    out = CUtils::WstringToStringUTF8(wide);
}

void Assign(std::wstring& out, std::string_view utf8)
{
    out = CUtils::StringUTF8ToWstring(std::string(utf8));
}

void Assign(std::wstring& out, const std::wstring& wide)
{
    out = wide;
}

// Numbers print in the C locale whatever the process locale is. A double prints
// as "%Lf" prints it: fixed notation with six digits after the point.
template <class Number>
std::string NumberText(Number value)
{
    if constexpr (std::is_floating_point_v<Number>) {
        return FixedC(value);
    } else {
        char buffer[24];
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        return std::string(buffer, result.ec == std::errc() ? result.ptr : buffer);
    }
}

template <class Text>
Text MessageText(const TMessage& message)
{
    Text out;
    const void* text = message.Text();
    switch (message.Kind()) {
    case TMessage::EMsgCString:
        // A null C string formats as an empty text.
        if (text != nullptr)
            Assign(out, std::string_view(static_cast<const char*>(text)));
        break;
    case TMessage::EMsgCWString:
        if (text != nullptr)
            Assign(out, std::wstring(static_cast<const wchar_t*>(text)));
        break;
    case TMessage::EMsgString:
        Assign(out, std::string_view(*static_cast<const std::string*>(text)));
        break;
    case TMessage::EMsgWString:
        Assign(out, *static_cast<const std::wstring*>(text));
        break;
    default:
        Assign(out, std::string_view("invalid message type"));
        break;
    }
    return out;
}

template <class Text>
Text ArgumentText(const TFormatArg& arg)
{
    Text out;
    const void* address = arg.Address();
    switch (arg.Kind()) {
    case TFormatArg::EArgSigned:
        Assign(out, NumberText(arg.Signed()));
        break;
    case TFormatArg::EArgUnsigned:
        Assign(out, NumberText(arg.Unsigned()));
        break;
    case TFormatArg::EArgDouble:
        Assign(out, NumberText(arg.Double()));
        break;
    case TFormatArg::EArgBool:
        Assign(out, std::string_view(arg.Bool() ? "true" : "false"));
        break;
    case TFormatArg::EArgCString:
        Assign(out, std::string_view(address != nullptr ? static_cast<const char*>(address) : "STR_NULLPTR"));
        break;
    case TFormatArg::EArgCWString:
        if (address != nullptr)
            Assign(out, std::wstring(static_cast<const wchar_t*>(address)));
        else
            Assign(out, std::string_view("WSTR_NULLPTR"));
        break;
    case TFormatArg::EArgString:
        Assign(out, std::string_view(*static_cast<const std::string*>(address)));
        break;
    case TFormatArg::EArgWString:
        Assign(out, *static_cast<const std::wstring*>(address));
        break;
    default:
        Assign(out, std::string_view("invalid arg type"));
        break;
    }
    return out;
}

// Replaces the placeholders in order, "{0}" first. Each replacement works on the
// result so far, so an argument's text takes part in the later replacements.
template <class Text>
Text Format(const TFormatPackage& package)
{
    Text result = MessageText<Text>(package.Message());
    for (int i = 0; i < package.Count(); ++i) {
        const char digits[] = {'{', static_cast<char>('0' + i), '}'};
        Text placeholder;
        Assign(placeholder, std::string_view(digits, sizeof(digits)));
        CUtils::ReplaceAllSubstrings(result, placeholder, ArgumentText<Text>(package.Arg(i)));
    }
    return result;
}

} // namespace

std::string TFormatPackage::ToString() const
{
    return Format<std::string>(*this);
}

std::wstring TFormatPackage::ToWString() const
{
    return Format<std::wstring>(*this);
}
