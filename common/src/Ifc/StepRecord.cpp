/*
 * Appends arguments at the end of a record's list, each built in place, so the order of calls is
 * the order of the arguments.
 */
#include "Ifc/StepRecord.h"

#include "Ifc/StepStrings.h"

void StepRecord::AddConstantArgument(const std::string& text)
{
    StepArgument& constant = arguments.emplace_back(StepArgument::EConstant);
    // Expects unencoded text: in text already encoded, the reverse solidi would be doubled again.
    constant.text = StepStrings::EncodeNarrow(text);
}

void StepRecord::AddOmmitedArgument(int count)
{
    // A count of zero or less appends nothing.
    for (int index = 0; index < count; ++index)
        arguments.emplace_back(StepArgument::EOmitted);
}

void StepRecord::AddUndefinedArgument(int count)
{
    for (int index = 0; index < count; ++index)
        arguments.emplace_back(StepArgument::EUndefined);
}

void StepRecord::AddRefArgument(int64_t id)
{
    arguments.emplace_back(StepArgument::EReference).integer = id;
}

void StepRecord::AddRefArgumentList(const std::vector<int64_t>& ids)
{
    // This reference holds only while `arguments` itself does not grow; the loop below adds to
    // `items` alone.
    StepArgument& list = arguments.emplace_back(StepArgument::EList);
    list.items.reserve(ids.size());
    for (const int64_t id : ids)
        list.items.emplace_back(StepArgument::EReference).integer = id;
}

void StepRecord::AddRefArgumentList(int64_t id)
{
    // The braces matter: id 5 gives one element, 5, where parentheses would give five zeros.
    AddRefArgumentList(std::vector<int64_t>{id});
}
