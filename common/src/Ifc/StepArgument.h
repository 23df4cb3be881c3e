#pragma once
// One argument value of an ISO 10303-21 (STEP) record: its kind, and by kind a
// text, a real, an integer or a list of items. Strings keep the form they have in
// the file between the apostrophes (apostrophes and reverse solidi doubled, other
// characters in "\X2\" groups); SetStringValue encodes and GetUnescapedStringValue
// decodes that form. A StepArgument is a value: copying it copies the whole tree.
//
// Its text and items take their memory from the allocator they were made with:
// the records of a model are built in memory their store keeps (StepRecordStore.h),
// so an argument inside a model's list takes the list's allocator. An argument
// copied or moved out of a model into a value of its own takes the ordinary
// heap's, so that it outlives the model.
#include <cstdint>
#include <memory_resource>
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

    using allocator_type = std::pmr::polymorphic_allocator<std::byte>;
    using List = std::pmr::vector<StepArgument>;

    StepArgument(StepArgumentType kind = EUndefined, const allocator_type& allocator = {});
    explicit StepArgument(const allocator_type& allocator);
    // An EString holding the encoded form of the wide text (a null text is empty).
    StepArgument(const std::wstring& text, const allocator_type& allocator = {});
    StepArgument(const wchar_t* text, const allocator_type& allocator = {});
    // An EString: ASCII text without apostrophes and reverse solidi is stored as
    // it is; any other text is taken as UTF-8 and encoded.
    StepArgument(const std::string& text, const allocator_type& allocator = {});
    StepArgument(const char* text, const allocator_type& allocator = {});
    StepArgument(double value, const allocator_type& allocator = {});  // EReal
    StepArgument(int64_t value, const allocator_type& allocator = {}); // EInteger
    StepArgument(bool value, const allocator_type& allocator = {});    // EConstant "T" or "F"

    StepArgument(const StepArgument& other) = default;
    // Takes over the other's text and items when they are on the ordinary heap, else copies them there.
    StepArgument(StepArgument&& other);
    StepArgument(const StepArgument& other, const allocator_type& allocator);
    StepArgument(StepArgument&& other, const allocator_type& allocator);
    StepArgument& operator=(const StepArgument& other) = default;
    StepArgument& operator=(StepArgument&& other) = default;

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
    std::pmr::string text;
    double real = 0.0;
    // EInteger: the value; EReference: the id named.
    int64_t integer = 0;
    // EList: the elements; ETyped: the arguments.
    List items;
};
