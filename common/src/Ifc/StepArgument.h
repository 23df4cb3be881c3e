#pragma once
// One argument value of an ISO 10303-21 (STEP) record: its kind, and by kind a
// text, a real, an integer or a list of items. Strings keep the form they have in
// the file between the apostrophes (apostrophes and reverse solidi doubled, other
// characters in "\X2\" groups); SetStringValue encodes and GetUnescapedStringValue
// decodes that form. A StepArgument is a value: copying it copies the whole tree.
#include <cstdint>
#include <string>
#include <vector>

#include "Library/DLLExport.h"

class DLLExport StepArgument {
public:
    enum StepArgumentType : int32_t {
        EUndefined = 0, // $
        EOmitted = 1,   // *
        EString = 2,    // 'text'
        EInteger = 3,   // 42, -7
        EReal = 4,      // 2.5, 1.E-05
        EConstant = 5,  // .TEXT.
        EReference = 6, // #id
        EList = 7,      // (items)
        ETyped = 8,     // TEXT(items)
    };

    StepArgument(StepArgumentType kind = EUndefined);
    // An EString holding the encoded form of the wide text (a null text is empty).
    StepArgument(const std::wstring& text);
    StepArgument(const wchar_t* text);
    // An EString: ASCII text without apostrophes and reverse solidi is stored as
    // it is; any other text is taken as UTF-8 and encoded.
    StepArgument(const std::string& text);
    StepArgument(const char* text);
    StepArgument(double value);                // EReal
    StepArgument(int64_t value);               // EInteger
    StepArgument(bool value);                  // EConstant "T" or "F"

    // Replaces the text by the encoded form of the wide text; the kind stays.
    void SetStringValue(const std::wstring& text);
    // The text with its encoding undone.
    std::wstring GetUnescapedStringValue() const;
    // An EUndefined with empty text, real 0 and no items; the integer stays.
    void Reset();

    bool operator==(const StepArgument& other) const = default;

    StepArgumentType kind;
    // EString: the encoded text; EConstant: the constant without its full stops;
    // ETyped: the type name; empty otherwise.
    std::string text;
    double real = 0.0;
    // EInteger: the value; EReference: the id named.
    int64_t integer = 0;
    // EList: the elements; ETyped: the arguments.
    std::vector<StepArgument> items;
};
