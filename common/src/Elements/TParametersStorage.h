#pragma once
// The named parameters of a library object: the parameter records, a pool of
// doubles for the elements of number and boolean arrays, and a text pool (one wide
// string holding every string value back to back, with the end offset of each).
//
// JSON: one member per parameter, in storage order: a number, a string, a boolean,
// or an array (of arrays when a parameter has more than one column). Posted arrays
// that mix strings with numbers or booleans, mix plain elements with arrays, hold
// anything else, or hold inner arrays that are empty or of different lengths are
// refused with a KXException naming the parameter, before anything is stored.
// Writing checks every record against the pools and refuses, the same way, one that
// reaches outside them.
#include <cstdint>
#include <string>
#include <vector>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TParameterRecord.h"
#include "Library/DLLExport.h"

class DLLExport TParametersStorage : public IJsonDeSerializable {
public:
    // One member per parameter, named by it; an array with no rows writes nothing,
    // so its member stays null.
    void ToJson(Json::Value& out) const override;
    // Appends one parameter per member of the object, in ascending name order;
    // nothing is cleared first.
    void FromJson(const Json::Value& in) override;
    // The parameters as the member "par" of an attributes object: written only when
    // there are any, read only when the member is present.
    void WriteParMember(Json::Value& attributes) const;
    void ReadParMember(const Json::Value& attributes);

    // Appends the text to the pool and returns its index (the number of strings
    // before it). The UTF-8 form converts to wide text first.
    int AddStringParam(const std::wstring& text);
    int AddStringParam(const std::string& utf8);
    // The text of that index; empty for an index below 0 or beyond the last.
    std::wstring GetStringParam(int index) const;
    int GetStringCount() const { return static_cast<int>(stringEnds.size()); }

    std::wstring textPool;
    // The end offset of every string in the pool, in characters.
    std::vector<int32_t> stringEnds;
    std::vector<TParameterRecord> records;
    std::vector<double> doubles;

private:
    void AppendFromJson(const std::string& name, const Json::Value& value);
    void AppendArray(TParameterRecord& record, const std::string& name, const Json::Value& value);
    Json::Value ArrayToJson(const TParameterRecord& record) const;
    Json::Value ElementToJson(const TParameterRecord& record, int64_t index) const;
};
