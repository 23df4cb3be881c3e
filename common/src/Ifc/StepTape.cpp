#include "Ifc/StepTape.h"

namespace StepTape {

namespace {

// Appends an argument of the kind with the text, built where it stays.
StepArgument& AddText(std::vector<StepArgument>& arguments, StepArgument::StepArgumentType kind, std::string_view text)
{
    StepArgument& argument = arguments.emplace_back(kind);
    argument.text.assign(text.data(), text.size());
    return argument;
}

// The number of arguments from the cursor up to the next End token; the caller's
// cursor does not move.
size_t CountArguments(Cursor cursor)
{
    size_t count = 0;
    while (SkipArgument(cursor))
        ++count;
    return count;
}

} // namespace

void GetArguments(Cursor& cursor, std::vector<StepArgument>& arguments)
{
    // Room for all of them at once: no list grows by steps, each a new block and
    // a move of what it held, and none keeps more room than it uses.
    arguments.reserve(arguments.size() + CountArguments(cursor));
    for (;;) {
        switch (cursor.GetToken()) {
        case End:
            return;
        case Omitted:
            arguments.emplace_back(StepArgument::EOmitted);
            break;
        case String:
            AddText(arguments, StepArgument::EString, cursor.GetText());
            break;
        case Integer:
            arguments.emplace_back(StepArgument::EInteger).integer = cursor.GetSigned();
            break;
        case Real:
            arguments.emplace_back(StepArgument::EReal).real = cursor.GetReal();
            break;
        case Constant:
            AddText(arguments, StepArgument::EConstant, cursor.GetText());
            break;
        case Reference:
            arguments.emplace_back(StepArgument::EReference).integer = cursor.GetSigned();
            break;
        case List:
            GetArguments(cursor, arguments.emplace_back(StepArgument::EList).items);
            break;
        case Typed:
            GetArguments(cursor, AddText(arguments, StepArgument::ETyped, cursor.GetText()).items);
            break;
        default:
            arguments.emplace_back(StepArgument::EUndefined);
            break;
        }
    }
}

bool SkipArgument(Cursor& cursor)
{
    switch (cursor.GetToken()) {
    case End:
        return false;
    case String:
    case Constant:
        cursor.GetText();
        break;
    case Integer:
    case Reference:
        cursor.GetUnsigned();
        break;
    case Real:
        cursor.GetReal();
        break;
    case Typed:
        cursor.GetText();
        while (SkipArgument(cursor)) {
        }
        break;
    case List:
        while (SkipArgument(cursor)) {
        }
        break;
    default:
        break;
    }
    return true;
}

} // namespace StepTape
