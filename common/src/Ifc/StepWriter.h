#pragma once
// Writes ISO 10303-21 text to an output stream, through a buffer of its own.
// Arguments are written without blanks; reals keep the "%.13g" digits with a full
// stop in the mantissa and an upper-case E (1., 2.5, 1.E-05, 2.5E+20), which
// every STEP reader takes; a positive infinity read from a file goes back as
// "inf". A complex entity instance (a record without a name whose arguments are
// all typed values) is written in its own form, the partial instances one after
// another. Internal to the library.
#include <cstdint>
#include <string>
#include <string_view>

#include "Ifc/StepRecord.h"

class OutputStream;
class StepRecordStore;

class StepWriter {
public:
    explicit StepWriter(OutputStream& out);

    // Throws KXException, naming the record, when it holds a real that cannot be
    // written (NaN or a negative infinity).
    static void CheckWritable(const StepRecord& record);
    // The text of a real as it is written.
    static void AppendReal(std::string& out, double value);

    void Text(std::string_view text);
    void HeaderRecord(const StepRecord& record);
    void DataRecord(const StepRecord& record);
    // The data record at a position of the store, from its tape form when no
    // StepRecord stands for it.
    void DataRecord(const StepRecordStore& records, size_t position);
    // Hands the buffered text to the stream.
    void Flush();

private:
    void FlushWhenFull();
    void Id(int64_t id);
    void Arguments(const StepRecord& record);
    void Argument(const StepArgument& argument);

    OutputStream& m_out;
    std::string m_buffer;
};
