#pragma once
// One instance record of a STEP file: its id (-1 in the header section), the line
// it began on when it was read (-1 for a record made in memory), its entity name
// as written and its arguments. The Add operations append arguments. Its name
// and arguments take their memory from the allocator it was made with; one copied
// or moved into a value of its own, the ordinary heap's (see StepArgument.h).
#include <cstdint>
#include <string>
#include <vector>

#include "Ifc/StepArgument.h"
#include "Library/DLLExport.h"

class DLLExport StepRecord {
public:
    using allocator_type = StepArgument::allocator_type;

    StepRecord() = default;
    explicit StepRecord(const allocator_type& allocator);
    StepRecord(const StepRecord& other) = default;
    // Takes over the other's name and arguments when they are on the ordinary heap, else copies them there.
    StepRecord(StepRecord&& other);
    StepRecord(const StepRecord& other, const allocator_type& allocator);
    StepRecord(StepRecord&& other, const allocator_type& allocator);
    StepRecord& operator=(const StepRecord& other) = default;
    StepRecord& operator=(StepRecord&& other) = default;

    // One EConstant (the text as the narrow StepArgument constructor stores it).
    void AddConstantArgument(const std::string& text);
    // `count` arguments "*" or "$".
    void AddOmmitedArgument(int count);
    void AddUndefinedArgument(int count);
    // One reference "#id".
    void AddRefArgument(int64_t id);
    // One list of references, in the given order; "()" for none.
    void AddRefArgumentList(const std::vector<int64_t>& ids);
    void AddRefArgumentList(int64_t id);

    bool operator==(const StepRecord& other) const = default;

    int64_t id = -1;
    int32_t line = -1;
    std::pmr::string name;
    StepArgument::List arguments;
};
