// The message formatting functions of StringUtils: each builds a format package of
// its arguments and formats it.
#include "Text/StringUtils.h"

using Arg = TFormatArg;

// Even without arguments the message goes through a package, because it is a TMessage and not yet
// text. Nothing is caught in these functions, so an exception from building or formatting the
// package reaches the caller.
std::string StringUtils::FormatString(const TMessage& message)
{
    return TFormatPackage(message).ToString();
}

std::string StringUtils::FormatString(const TMessage& message, const Arg& a0)
{
    // The package is a temporary that is gone when the statement ends; the text is returned by
    // value and does not depend on it.
    return TFormatPackage(message, a0).ToString();
}

std::string StringUtils::FormatString(const TMessage& message, const Arg& a0, const Arg& a1)
{
    // The arguments must be passed on in declared order. They share one type, so swapping two
    // would still compile and silently exchange their values.
    return TFormatPackage(message, a0, a1).ToString();
}

std::string StringUtils::FormatString(const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2)
{
    return TFormatPackage(message, a0, a1, a2).ToString();
}

std::string StringUtils::FormatString(const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3)
{
    return TFormatPackage(message, a0, a1, a2, a3).ToString();
}

// The number of arguments in the call selects the overload, and each overload hands exactly that
// many to the matching TFormatPackage constructor.
std::string StringUtils::FormatString(
    const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3, const Arg& a4)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4).ToString();
}

std::string StringUtils::FormatString(
    const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3, const Arg& a4, const Arg& a5)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4, a5).ToString();
}

std::string StringUtils::FormatString(const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3,
    const Arg& a4, const Arg& a5, const Arg& a6)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4, a5, a6).ToString();
}

// Eight arguments are the limit. Supporting a ninth takes a declaration in the header, a
// definition in both the narrow and the wide group, and a TFormatPackage constructor that accepts
// as many.
std::string StringUtils::FormatString(const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3,
    const Arg& a4, const Arg& a5, const Arg& a6, const Arg& a7)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4, a5, a6, a7).ToString();
}

// The wide group differs from the narrow one only in calling ToWString. It needs a name of its own
// because C++ cannot overload on the return type alone.
std::wstring StringUtils::FormatWString(const TMessage& message)
{
    return TFormatPackage(message).ToWString();
}

std::wstring StringUtils::FormatWString(const TMessage& message, const Arg& a0)
{
    return TFormatPackage(message, a0).ToWString();
}

std::wstring StringUtils::FormatWString(const TMessage& message, const Arg& a0, const Arg& a1)
{
    return TFormatPackage(message, a0, a1).ToWString();
}

std::wstring StringUtils::FormatWString(const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2)
{
    return TFormatPackage(message, a0, a1, a2).ToWString();
}

std::wstring StringUtils::FormatWString(
    const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3)
{
    return TFormatPackage(message, a0, a1, a2, a3).ToWString();
}

// Arg is just an alias of TFormatArg, so this signature is the same as the one the header
// declares.
std::wstring StringUtils::FormatWString(
    const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3, const Arg& a4)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4).ToWString();
}

std::wstring StringUtils::FormatWString(
    const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3, const Arg& a4, const Arg& a5)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4, a5).ToWString();
}

std::wstring StringUtils::FormatWString(const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2,
    const Arg& a3, const Arg& a4, const Arg& a5, const Arg& a6)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4, a5, a6).ToWString();
}

// Keep this list in step with the eight-argument FormatString, so that a message can be formatted
// either way with the same arguments.
std::wstring StringUtils::FormatWString(const TMessage& message, const Arg& a0, const Arg& a1, const Arg& a2,
    const Arg& a3, const Arg& a4, const Arg& a5, const Arg& a6, const Arg& a7)
{
    return TFormatPackage(message, a0, a1, a2, a3, a4, a5, a6, a7).ToWString();
}
