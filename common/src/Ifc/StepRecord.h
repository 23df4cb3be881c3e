#pragma once
// One instance record of a STEP file: its id (-1 in the header section), the line
// it began on when it was read (-1 for a record made in memory), its entity name
// as written and its arguments. The Add operations append arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "Ifc/StepArgument.h"
#include "Library/DLLExport.h"

class DLLExport StepRecord {
public:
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
    std::string name;
    std::vector<StepArgument> arguments;
};
