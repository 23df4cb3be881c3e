#include "Ifc/StepRecord.h"

#include "Ifc/StepStrings.h"

StepRecord::StepRecord(const allocator_type& allocator)
    : name(allocator), arguments(allocator)
{
}

StepRecord::StepRecord(StepRecord&& other)
    : StepRecord(std::move(other), allocator_type())
{
}

StepRecord::StepRecord(const StepRecord& other, const allocator_type& allocator)
    : id(other.id), line(other.line), name(other.name, allocator), arguments(other.arguments, allocator)
{
}

StepRecord::StepRecord(StepRecord&& other, const allocator_type& allocator)
    : id(other.id), line(other.line), name(std::move(other.name), allocator), arguments(std::move(other.arguments), allocator)
{
}

void StepRecord::AddConstantArgument(const std::string& text)
{
    StepArgument& constant = arguments.emplace_back(StepArgument::EConstant);
    constant.text = StepStrings::EncodeNarrow(text);
}

void StepRecord::AddOmmitedArgument(int count)
{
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
    StepArgument& list = arguments.emplace_back(StepArgument::EList);
    list.items.reserve(ids.size());
    for (const int64_t id : ids)
        list.items.emplace_back(StepArgument::EReference).integer = id;
}

void StepRecord::AddRefArgumentList(int64_t id)
{
    AddRefArgumentList(std::vector<int64_t>{id});
}
