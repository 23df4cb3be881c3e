/*
 * Keeps the named parameters of a library object in flat pools and converts them to and from JSON.
 * Reading turns each JSON member into one record: a single number or boolean stays in the record,
 * strings go to the text pool, and array elements go to the doubles or the strings. Writing walks
 * the records in order and follows their indexes back into the pools, checking them first. Records
 * are tied to the pools by position, so nothing may be removed from or reordered in a pool while
 * records refer to it.
 */
#include "Elements/TParametersStorage.h"

#include <limits>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

// The most strings, characters or doubles that 32-bit offsets and indexes reach.
constexpr size_t kMaxPoolSize = std::numeric_limits<int32_t>::max();

// What an array element is stored as; ERefused for anything an array cannot hold.
enum class Slot { EDouble, EString, ERefused };

// Booleans and numbers share the doubles. Null, objects and arrays are refused, which also limits
// nesting to two levels.
Slot SlotOf(const Json::Value& element)
{
    if (element.isBool() || element.isNumeric())
        return Slot::EDouble;
    return element.isString() ? Slot::EString : Slot::ERefused;
}

[[noreturn]] void RefuseParameter(const std::string& name)
{
    throw KXException("Invalid parameter: " + name);
}

// The shape of an array value: the pool its elements go to, and the columns of each
// row (0 when the rows are plain elements). Refuses an array that does not fit one
// record.
struct ArrayShape {
    Slot slot = Slot::EDouble;
    bool allBooleans = true;
    Json::ArrayIndex columns = 0;
    size_t elements = 0;
};

// The first element fixes the pool for the whole array: [1, true] is accepted since both are
// doubles, [1, "a"] is refused.
void AddElement(const Json::Value& element, ArrayShape& shape, const std::string& name)
{
    const Slot slot = SlotOf(element);
    if (slot == Slot::ERefused || (shape.elements != 0 && slot != shape.slot))
        RefuseParameter(name);
    shape.slot = slot;
    shape.allBooleans = shape.allBooleans && element.isBool();
    ++shape.elements;
}

ArrayShape ShapeOf(const std::string& name, const Json::Value& array)
{
    ArrayShape shape;
    // The first entry decides whether this is an array of rows; every later one must agree. [[1,
    // 2], [3]] and [1, [2]] are both refused, and so is an empty row, which leaves 0 columns free
    // to mean plain elements.
    const bool nested = array.size() > 0 && array[0].isArray();
    if (nested)
        shape.columns = array[0].size();
    for (const Json::Value& row : array) {
        if (row.isArray() != nested || (nested && (row.size() == 0 || row.size() != shape.columns)))
            RefuseParameter(name);
        if (!nested) {
            AddElement(row, shape, name);
            continue;
        }
        for (const Json::Value& element : row)
            AddElement(element, shape, name);
    }
    return shape;
}

// One number among booleans makes a number array, and so does an empty array, which has no element
// to tell its kind.
int32_t ArrayKind(const ArrayShape& shape)
{
    if (shape.slot == Slot::EString)
        return TParameterRecord::EStringArray;
    return shape.allBooleans && shape.elements != 0 ? TParameterRecord::EBooleanArray : TParameterRecord::ENumberArray;
}

} // namespace

int TParametersStorage::AddStringParam(const std::wstring& text)
{
    // Offsets and indexes are 32-bit.
    if (text.size() > kMaxPoolSize - textPool.size() || stringEnds.size() >= kMaxPoolSize)
        throw KXException("Too many parameter strings");
    textPool += text;
    // Only the end of each text is kept, as it is also the start of the next: adding "ab" and then
    // "cde" gives the ends 2 and 5, and the indexes 0 and 1.
    stringEnds.push_back(static_cast<int32_t>(textPool.size()));
    return static_cast<int>(stringEnds.size()) - 1;
}

int TParametersStorage::AddStringParam(const std::string& utf8)
{
    return AddStringParam(CUtils::StringUTF8ToWstring(utf8));
}

std::wstring TParametersStorage::GetStringParam(int index) const
{
    // An index out of range gives an empty text, the same as a stored empty one; a caller that
    // must tell them apart checks the index itself, as ToJson does.
    if (index < 0 || index >= GetStringCount())
        return std::wstring();
    const size_t begin = index == 0 ? 0 : static_cast<size_t>(stringEnds[index - 1]);
    const size_t end = static_cast<size_t>(stringEnds[index]);
    // Ends that do not fit the pool give an empty text, since substr would throw for a start
    // beyond the pool.
    if (begin > end || end > textPool.size())
        return std::wstring();
    return textPool.substr(begin, end - begin);
}

void TParametersStorage::FromJson(const Json::Value& in)
{
    // Members are added to the records already held; nothing is cleared, so reading a name twice
    // leaves two records of it.
    for (const std::string& name : in.getMemberNames())
        AppendFromJson(name, in[name]);
}

void TParametersStorage::WriteParMember(Json::Value& attributes) const
{
    // The test comes first because the lookup itself would create "par", even with nothing to
    // write.
    if (!records.empty())
        ToJson(attributes["par"]);
}

void TParametersStorage::ReadParMember(const Json::Value& attributes)
{
    if (attributes.isMember("par"))
        FromJson(attributes["par"]);
}

void TParametersStorage::AppendFromJson(const std::string& name, const Json::Value& value)
{
    TParameterRecord record;
    record.name.Set(name);
    if (value.isArray()) {
        AppendArray(record, name, value);
    } else if (value.isBool()) {
        record.kind = TParameterRecord::EBoolean;
        record.value.number = value.asBool() ? 1.0 : 0.0;
    } else if (value.isNumeric()) {
        record.kind = TParameterRecord::ENumber;
        record.value.number = value.asDouble();
    } else {
        // Takes strings and also null, which jsoncpp turns into an empty text; for an object
        // asString throws.
        const std::string text = value.asString();
        record.kind = TParameterRecord::EString;
        record.value.stringIndex = AddStringParam(text);
    }
    // The record is added last, so a value that is refused leaves no half-filled record behind.
    records.push_back(record);
}

void TParametersStorage::AppendArray(TParameterRecord& record, const std::string& name, const Json::Value& value)
{
    // The whole array is checked before anything is stored, so a badly shaped one adds nothing to
    // the pools.
    const ArrayShape shape = ShapeOf(name, value);
    record.kind = ArrayKind(shape);
    // [[1, 2, 3], [4, 5, 6]] gets the dimensions 2 and 3, and [5, 6] gets 2 and 1. [[5], [6]] gets
    // 2 and 1 as well, so it is written back as the plain [5, 6].
    record.value.dimensions = {static_cast<int32_t>(value.size()), shape.columns != 0 ? static_cast<int32_t>(shape.columns) : 1};
    const bool strings = shape.slot == Slot::EString;
    // The pool's size before storing is the index of the first new element; for strings it counts
    // texts, not characters.
    const size_t stored = strings ? stringEnds.size() : doubles.size();
    if (shape.elements > kMaxPoolSize - stored)
        RefuseParameter(name);
    record.start = static_cast<int32_t>(stored);
    const auto store = [&](const Json::Value& element) {
        if (strings)
            AddStringParam(element.asString());
        else
            doubles.push_back(element.isBool() ? (element.asBool() ? 1.0 : 0.0) : element.asDouble());
    };
    // Elements are stored row by row without gaps, the layout that ArrayToJson computes its
    // indexes from.
    for (const Json::Value& row : value) {
        if (!row.isArray()) {
            store(row);
            continue;
        }
        for (const Json::Value& element : row)
            store(element);
    }
}

void TParametersStorage::ToJson(Json::Value& out) const
{
    for (const TParameterRecord& record : records) {
        Json::Value& member = out[static_cast<const char*>(record.name)];
        switch (record.kind) {
        case TParameterRecord::ENumber: member = record.value.number; break;
        case TParameterRecord::EBoolean: member = record.value.number != 0.0; break;
        case TParameterRecord::EString:
            // GetStringParam would quietly give an empty text for a bad index, so it is refused
            // here under the parameter's name.
            if (record.value.stringIndex < 0 || record.value.stringIndex >= GetStringCount())
                RefuseParameter(static_cast<const char*>(record.name));
            member = CUtils::WstringToStringUTF8(GetStringParam(record.value.stringIndex));
            break;
        case TParameterRecord::ENumberArray:
        case TParameterRecord::EStringArray:
        case TParameterRecord::EBooleanArray:
            if (record.value.dimensions.first > 0)
                member = ArrayToJson(record);
            break;
        default: break;
        }
    }
}

Json::Value TParametersStorage::ArrayToJson(const TParameterRecord& record) const
{
    // 64-bit values keep the product from overflowing: 50000 rows of 50000 columns are 2500000000
    // elements, more than 32 bits with a sign can hold.
    const int64_t rows = record.value.dimensions.first;
    const int64_t columns = record.value.dimensions.second;
    const int64_t available = record.kind == TParameterRecord::EStringArray ? GetStringCount() : doubles.size();
    // The caller passes only arrays with at least one row, so the rows need no test for a negative
    // count. An array may end exactly at the pool's end.
    if (columns < 0 || record.start < 0 || record.start + rows * columns > available)
        RefuseParameter(static_cast<const char*>(record.name));
    Json::Value out(Json::arrayValue);
    for (int64_t row = 0; row < rows; ++row) {
        if (columns == 1) {
            out.append(ElementToJson(record, record.start + row));
            continue;
        }
        Json::Value& written = out.append(Json::Value(Json::arrayValue));
        for (int64_t column = 0; column < columns; ++column)
            written.append(ElementToJson(record, record.start + row * columns + column));
    }
    return out;
}

Json::Value TParametersStorage::ElementToJson(const TParameterRecord& record, int64_t index) const
{
    // The index is used as it comes; ArrayToJson has already checked the array's whole range
    // against the pool.
    if (record.kind == TParameterRecord::EStringArray)
        return CUtils::WstringToStringUTF8(GetStringParam(static_cast<int>(index)));
    return doubles[static_cast<size_t>(index)];
}
