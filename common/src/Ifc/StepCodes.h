#pragma once
// Error codes and limits shared by the STEP reader, the writer and the IFC layer.

namespace StepCodes {

// Reading, writing or decorating was cancelled by the progress listener ("Aborted").
constexpr int Aborted = -7004;

// Lists and typed values may nest this deep in a record; IFC needs a handful, and
// the limit keeps a file of "((((" from exhausting the stack.
constexpr int MaxListDepth = 64;

} // namespace StepCodes
