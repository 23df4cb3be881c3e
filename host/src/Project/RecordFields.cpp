/*
 * Turns single field values into JSON and back, with one ToJson and one FromJson overload per
 * value type; MakeField lets the type of the record's member pick them, and sends UTF-16 arrays to
 * TextToJson and TextFromJson. The readers check the JSON first and throw FieldError before they
 * assign, so a refused value leaves the field as it was. FieldsFromJson catches that error and
 * puts the field's name in front of its message.
 */
#include "Project/RecordFields.h"

#include <limits>

#include <utf8.h>

#include "GS/Guid.h"
#include "GS/UniString.h"

namespace HostProject {

namespace {

// The range comes from the target type, so one check serves all the integer overloads: for UInt16,
// 65535 passes while 65536 and -1 are refused instead of wrapping round in the cast.
template <typename Integer>
Integer IntegerFromJson(const Json::Value& json)
{
    if (!json.isInt64() || json.asInt64() < std::numeric_limits<Integer>::min() ||
        json.asInt64() > std::numeric_limits<Integer>::max())
        throw FieldError("not a whole number in range");
    return static_cast<Integer>(json.asInt64());
}

// The numbers of an array of exactly `count` numbers.
std::vector<double> NumbersFromJson(const Json::Value& json, unsigned count)
{
    // The exact count lets the callers index the result without a check of their own.
    if (!json.isArray() || json.size() != count)
        throw FieldError("not an array of " + std::to_string(count) + " numbers");
    std::vector<double> numbers;
    for (const Json::Value& item : json) {
        if (!item.isNumeric())
            throw FieldError("not an array of numbers");
        numbers.push_back(item.asDouble());
    }
    return numbers;
}

Json::Value Numbers(std::initializer_list<double> numbers)
{
    Json::Value array(Json::arrayValue);
    for (const double number : numbers)
        array.append(number);
    return array;
}

} // namespace

Json::Value ToJson(double value) { return value; }
Json::Value ToJson(Int32 value) { return value; }
Json::Value ToJson(Int16 value) { return value; }
Json::Value ToJson(UInt16 value) { return value; }
Json::Value ToJson(UInt8 value) { return value; }
// A char is written as its number, which is also the form its FromJson overload reads: 'A' becomes
// 65, not "A".
Json::Value ToJson(char value) { return static_cast<int>(value); }
Json::Value ToJson(bool value) { return value; }
Json::Value ToJson(const Host::Coord& value) { return Numbers({value.x, value.y}); }
Json::Value ToJson(const Host::Coord3& value) { return Numbers({value.x, value.y, value.z}); }
Json::Value ToJson(const API_Guid& value) { return GS::Guid(value).ToString(); }
Json::Value ToJson(const Host::Color& value) { return Numbers({value.red, value.green, value.blue}); }
Json::Value ToJson(const Host::TraceColour& value) { return Numbers({value.r, value.g, value.b, value.a}); }

Json::Value TextToJson(const char16_t* text, std::size_t capacity)
{
    // A full array may have no terminating NUL, so the capacity ends the search as well. The
    // capacity test stands first to keep the last read inside the array.
    std::size_t length = 0;
    while (length < capacity && text[length] != u'\0')
        ++length;
    return GS::UniString(std::u16string(text, length)).ToUtf8();
}

void FromJson(const Json::Value& json, double& value)
{
    if (!json.isNumeric())
        throw FieldError("not a number");
    value = json.asDouble();
}

void FromJson(const Json::Value& json, Int32& value) { value = IntegerFromJson<Int32>(json); }
void FromJson(const Json::Value& json, Int16& value) { value = IntegerFromJson<Int16>(json); }
void FromJson(const Json::Value& json, UInt16& value) { value = IntegerFromJson<UInt16>(json); }
void FromJson(const Json::Value& json, UInt8& value) { value = IntegerFromJson<UInt8>(json); }
void FromJson(const Json::Value& json, char& value) { value = IntegerFromJson<char>(json); }

void FromJson(const Json::Value& json, bool& value)
{
    if (!json.isBool())
        throw FieldError("not true or false");
    value = json.asBool();
}

void FromJson(const Json::Value& json, Host::Coord& value)
{
    const std::vector<double> numbers = NumbersFromJson(json, 2);
    value = Host::Coord{numbers[0], numbers[1]};
}

void FromJson(const Json::Value& json, Host::Coord3& value)
{
    const std::vector<double> numbers = NumbersFromJson(json, 3);
    value = Host::Coord3{numbers[0], numbers[1], numbers[2]};
}

void FromJson(const Json::Value& json, API_Guid& value)
{
    GS::Guid guid;
    // The type test comes first because asString throws an error of its own for an array or
    // object, which would not be a FieldError.
    if (!json.isString() || !guid.ConvertFromString(json.asString()))
        throw FieldError("not a GUID");
    value = guid.ToAPIGuid();
}

void FromJson(const Json::Value& json, Host::Color& value)
{
    const std::vector<double> numbers = NumbersFromJson(json, 3);
    value = Host::Color{numbers[0], numbers[1], numbers[2]};
}

void FromJson(const Json::Value& json, Host::TraceColour& value)
{
    const std::vector<double> numbers = NumbersFromJson(json, 4);
    value = Host::TraceColour{numbers[0], numbers[1], numbers[2], numbers[3]};
}

void TextFromJson(const Json::Value& json, char16_t* text, std::size_t capacity)
{
    if (!json.isString())
        throw FieldError("not a text");
    const std::string utf8 = json.asString();
    if (!utf8::is_valid(utf8.begin(), utf8.end()))
        throw FieldError("not valid UTF-8");
    const std::u16string units = GS::UniString::FromUtf8(utf8).Units();
    // The size counts UTF-16 units, and one place is kept for the NUL: a capacity of 4 takes 3
    // units and refuses 4. A character outside the basic plane takes two.
    if (units.size() >= capacity)
        throw FieldError("longer than " + std::to_string(capacity - 1) + " characters");
    // Clearing the whole array ends the text with a NUL and leaves nothing of a longer earlier
    // text behind it.
    std::fill(text, text + capacity, u'\0');
    std::copy(units.begin(), units.end(), text);
}

} // namespace HostProject
