#include "Formats/JsonUtils.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <locale>
#include <memory>

#include <json/reader.h>
#include <json/value.h>
#include <utf8.h>

#include "Text/CLocaleNumbers.h"
#include "Elements/Path3D.h"
#include "Elements/Point3DKX.h"

namespace {

// The member, or null when the value is not an object or has no such member.
const Json::Value* FindMember(const Json::Value& object, const std::string& name)
{
    if (!object.isObject())
        return nullptr;
    return object.find(name.data(), name.data() + name.size());
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// jsoncpp reads a number with a fraction through a string stream in the global C++
// locale, where a decimal comma (or a point as thousands separator) makes "2.5"
// unreadable. Such a locale is in force when this answers false.
bool GlobalLocaleReadsPoints()
{
    const auto& punctuation = std::use_facet<std::numpunct<char>>(std::locale());
    return punctuation.decimal_point() == '.' &&
        (punctuation.grouping().empty() || punctuation.thousands_sep() != '.');
}

// The end of the text that the reader skips from index on: a string to its closing
// quote (escaped quotes included), a comment to its end; index itself otherwise.
// Without single-quoted strings, the reader takes a quote like '/' for the start
// of a comment.
size_t SkippedTextEnd(const std::string& text, size_t index)
{
    if (text[index] == '"') {
        size_t end = index + 1;
        while (end < text.size() && text[end] != '"')
            end += text[end] == '\\' ? 2 : 1;
        return std::min(end + 1, text.size());
    }
    if ((text[index] != '/' && text[index] != '\'') || index + 1 >= text.size())
        return index;
    if (text[index + 1] == '*') {
        const size_t end = text.find("*/", index + 2);
        return end == std::string::npos ? text.size() : end + 2;
    }
    if (text[index + 1] == '/') {
        const size_t end = text.find_first_of("\r\n", index + 2);
        return end == std::string::npos ? text.size() : end;
    }
    return index;
}

// Where the reader starts a number: a digit, or a sign not followed by 'I'.
bool StartsNumber(const std::string& text, size_t index)
{
    if (IsDigit(text[index]))
        return true;
    return (text[index] == '-' || text[index] == '+') && (index + 1 >= text.size() || text[index + 1] != 'I');
}

// A number token as the reader takes it: its first character, digits, '.' and
// digits, exponent. With a point and digits, it is written without the point: its
// digits and a power of ten ("-12.5e3" becomes "-125e2"), the same value in every
// locale.
size_t AppendNumber(const std::string& text, size_t index, std::string& out)
{
    const size_t start = index;
    if (!IsDigit(text[index]))
        ++index;
    const size_t integral = index;
    while (index < text.size() && IsDigit(text[index]))
        ++index;
    std::string digits = text.substr(integral, index - integral);
    const bool point = index < text.size() && text[index] == '.';
    size_t fraction = 0;
    if (point) {
        const size_t first = ++index;
        while (index < text.size() && IsDigit(text[index]))
            ++index;
        fraction = index - first;
        digits.append(text, first, fraction);
    }
    long long exponent = 0;
    bool exponentDigits = true;
    if (index < text.size() && (text[index] == 'e' || text[index] == 'E')) {
        ++index;
        const bool negative = index < text.size() && text[index] == '-';
        if (index < text.size() && (text[index] == '-' || text[index] == '+'))
            ++index;
        const size_t first = index;
        for (; index < text.size() && IsDigit(text[index]); ++index)
            exponent = std::min(exponent * 10 + (text[index] - '0'), 1000000000000LL);
        exponentDigits = index > first;
        exponent = negative ? -exponent : exponent;
    }
    if (!point || digits.empty() || !exponentDigits) {
        out.append(text, start, index - start);
        return index;
    }
    out.append(text, start, integral - start).append(digits);
    out.append("e").append(std::to_string(exponent - static_cast<long long>(fraction)));
    return index;
}

std::string WithoutDecimalPoints(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t index = 0;
    while (index < text.size()) {
        const size_t skipped = SkippedTextEnd(text, index);
        if (skipped != index) {
            out.append(text, index, skipped - index);
            index = skipped;
        } else if (StartsNumber(text, index)) {
            index = AppendNumber(text, index, out);
        } else {
            out += text[index++];
        }
    }
    return out;
}

// The text with each invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& text)
{
    if (utf8::is_valid(text.begin(), text.end()))
        return text;
    std::string valid;
    valid.reserve(text.size() + 2);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    return valid;
}

// Member names and strings of the value and of every value inside it made valid
// UTF-8. The depth is that of a parsed value, which the parser bounds.
void MakeValidUtf8(Json::Value& value)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (value.getString(&begin, &end)) {
        if (!utf8::is_valid(begin, end))
            value = ValidUtf8(std::string(begin, end));
        return;
    }
    if (value.isArray()) {
        for (Json::Value& item : value)
            MakeValidUtf8(item);
        return;
    }
    if (!value.isObject())
        return;
    for (const std::string& name : value.getMemberNames()) {
        if (utf8::is_valid(name.begin(), name.end())) {
            MakeValidUtf8(value[name]);
            continue;
        }
        // A name that the repair makes equal to another member's takes its place.
        Json::Value member;
        value.removeMember(name, &member);
        MakeValidUtf8(member);
        value[ValidUtf8(name)] = std::move(member);
    }
}

} // namespace

bool JsonUtils::GetMemberBoolValue(const Json::Value& object, const std::string& name, bool defaultValue)
{
    const Json::Value* member = FindMember(object, name);
    if (member == nullptr)
        return defaultValue;
    if (member->isConvertibleTo(Json::booleanValue))
        return member->asBool();
    if (!member->isString())
        return defaultValue;
    const std::string text = member->asString();
    if (text == "true" || text == "on" || text == "1")
        return true;
    if (text == "false" || text == "off" || text == "0")
        return false;
    return defaultValue;
}

int JsonUtils::GetMemberIntValue(const Json::Value& object, const std::string& name, int defaultValue)
{
    const Json::Value* member = FindMember(object, name);
    if (member == nullptr)
        return defaultValue;
    if (member->isConvertibleTo(Json::intValue))
        return member->asInt();
    if (member->isString())
        return LeadingIntC(member->asString()).value_or(defaultValue);
    return defaultValue;
}

double JsonUtils::GetMemberDoubleValue(const Json::Value& object, const std::string& name, double defaultValue)
{
    const Json::Value* member = FindMember(object, name);
    if (member == nullptr)
        return defaultValue;
    if (member->isConvertibleTo(Json::realValue))
        return member->asDouble();
    if (!member->isString())
        return defaultValue;
    std::string text = member->asString();
    std::replace(text.begin(), text.end(), ',', '.');
    return LeadingDoubleC(text).value_or(defaultValue);
}

void JsonUtils::ReadMember(const Json::Value& object, const char* name, int& out)
{
    if (object.isMember(name))
        out = object[name].asInt();
}

void JsonUtils::ReadMember(const Json::Value& object, const char* name, double& out)
{
    if (object.isMember(name))
        out = object[name].asDouble();
}

void JsonUtils::ReadMember(const Json::Value& object, const char* name, bool& out)
{
    if (object.isMember(name))
        out = object[name].asBool();
}

void JsonUtils::DumpPoint3D(const Point3DKX& point, Json::Value& out)
{
    out["x"] = point.x;
    out["y"] = point.y;
    out["z"] = point.z;
}

void JsonUtils::DumpVector3D(const Point3DKX& vector, Json::Value& out)
{
    out["dx"] = vector.x;
    out["dy"] = vector.y;
    out["dz"] = vector.z;
}

void JsonUtils::DumpPath3DVertices(const Path3D& path, Json::Value& out)
{
    for (const Point3DKX& vertex : path) {
        Json::Value point(Json::objectValue);
        DumpPoint3D(vertex, point);
        out.append(std::move(point));
    }
}

Point3DKX JsonUtils::ReadPoint3D(const Json::Value& object)
{
    return Point3DKX{object["x"].asDouble(), object["y"].asDouble(), object["z"].asDouble()};
}

Point3DKX JsonUtils::ReadVector3D(const Json::Value& object)
{
    return Point3DKX{object["dx"].asDouble(), object["dy"].asDouble(), object["dz"].asDouble()};
}

bool JsonUtils::Parse(const std::string& text, Json::Value& root, std::string& errors, int maxDepth)
{
    errors.clear();
    Json::CharReaderBuilder builder;
    // The reader refuses (by throwing) a value at a level deeper than stackLimit,
    // so its recursion stays that shallow.
    builder["stackLimit"] = std::max(maxDepth, 0);
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string readable = GlobalLocaleReadsPoints() ? std::string() : WithoutDecimalPoints(text);
        const std::string& input = readable.empty() ? text : readable;
        Json::Value parsed;
        if (!reader->parse(input.data(), input.data() + input.size(), &parsed, &errors))
            return false;
        root = std::move(parsed);
        return true;
    } catch (const std::exception& error) {
        errors = error.what();
        return false;
    }
}

bool JsonUtils::ParseUtf8(const std::string& text, Json::Value& root, std::string& errors)
{
    Json::Value parsed;
    if (!Parse(text, parsed, errors))
        return false;
    MakeValidUtf8(parsed);
    root = std::move(parsed);
    return true;
}
