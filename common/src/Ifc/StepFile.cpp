/*
 * Holds a model between its parsed and its written form. Both constructors read through Read,
 * which fills the record store, takes over the header records and the trailer, and notes the
 * largest id for AddRecord to continue from. Look-ups and additions pass straight to the store.
 * Write first checks what might be unwritable, then sends the header, the data records in store
 * order and the trailer to the writer.
 */
#include "Ifc/StepFile.h"

#include <limits>

#include "Addon/MKXProgressListener.h"
#include "Diagnostics/exceptions.h"
#include "Ifc/StepCodes.h"
#include "Ifc/StepParser.h"
#include "Ifc/StepRecordStore.h"
#include "Ifc/StepWriter.h"
#include "Streams/FileBesideOutputStream.h"
#include "Streams/FileInputStream.h"

namespace {

// Progress while writing is reported after every this many data records.
constexpr size_t ProgressStep = 1000;
constexpr int FileNameArguments = 6;

void Report(MKXProgressListener* listener, double value, double maximum)
{
    // A listener that answers false cancels the work through this exception; a null listener never
    // cancels.
    if (listener != nullptr && !listener->SetProgressValue(value, maximum, 0))
        throw KXException(StepCodes::Aborted, "Aborted");
}

} // namespace

StepFile::StepFile(const std::wstring& path, MKXProgressListener* listener)
    : m_path(path), m_records(std::make_unique<StepRecordStore>())
{
    // An empty path gives an empty model: no header, no records, and ids that start at 1.
    if (path.empty())
        return;
    FileInputStream input(path);
    Read(input, input.Available(), listener);
}

StepFile::StepFile(InputStream& input, int64_t size, MKXProgressListener* listener)
    : m_records(std::make_unique<StepRecordStore>())
{
    Read(input, size, listener);
}

StepFile::~StepFile() = default;

void StepFile::Read(InputStream& input, int64_t size, MKXProgressListener* listener)
{
    StepParseResult result;
    ParseStep(input, size, listener, *m_records, result);
    m_header = std::move(result.header);
    m_trailer = std::move(result.trailer);
    m_complete = result.complete;
    m_records->FinishReading();
    m_lastId = m_records->LargestId();
    // Works on m_header, so the parsed header must have been moved in before.
    InterpretHeader();
}

void StepFile::InterpretHeader()
{
    for (const StepRecord& record : m_header) {
        const std::vector<StepArgument>& arguments = record.arguments;
        if (record.name == "FILE_SCHEMA") {
            // The schema name may stand in a list, as in FILE_SCHEMA(('IFC4')), or directly as a
            // string; of a list only the first entry counts.
            if (arguments.empty())
                m_schema.clear();
            else
                m_schema = arguments[0].items.empty() ? arguments[0].text : arguments[0].items[0].text;
        } else if (record.name == "FILE_NAME") {
            m_fileName = arguments.empty() ? std::wstring() : arguments[0].GetUnescapedStringValue();
            // With fewer than six arguments the originating system stays empty; otherwise it is
            // taken from index 5.
            m_originatingSystem = arguments.size() >= FileNameArguments
                ? arguments[FileNameArguments - 1].GetUnescapedStringValue()
                : std::wstring();
        }
    }
}

StepRecord& StepFile::AddRecord(const std::string& name)
{
    // Checked before the increment, since overflowing a signed integer is undefined.
    if (m_lastId == std::numeric_limits<int64_t>::max())
        throw KXException(0, "No record id is left after the largest one");
    ++m_lastId;
    return m_records->Append(m_lastId, name);
}

StepRecord* StepFile::FindRecordByRef(int64_t id)
{
    return m_records->FindById(id);
}

StepRecord* StepFile::FindRecordByTag(const std::string& tag)
{
    return m_records->FindByTag(tag);
}

StepRecord* StepFile::FindRecordByGlobalId(const std::string& globalId)
{
    return m_records->FindByGlobalId(globalId);
}

StepRecord* StepFile::NextRecord(const std::string& name, const StepRecord* after)
{
    return m_records->Next(name, after);
}

size_t StepFile::GetRecordCount() const
{
    return m_records->Size();
}

StepRecord& StepFile::GetRecordAt(size_t position)
{
    if (position >= m_records->Size())
        throw KXError("Record position beyond the last record");
    return *m_records->FindAt(position);
}

size_t StepFile::GetCompactBytes() const
{
    return m_records->CompactBytes();
}

void StepFile::Write(OutputStream& out, MKXProgressListener* listener)
{
    for (const StepRecord& record : m_header)
        StepWriter::CheckWritable(record);
    // Callers can change only the data records handed out as StepRecords, so the check covers
    // those, before the first byte goes out.
    for (const StepRecord& record : m_records->MaterialisedRecords())
        StepWriter::CheckWritable(record);

    StepWriter writer(out);
    writer.Text("ISO-10303-21;\r\nHEADER;");
    for (const StepRecord& record : m_header)
        writer.HeaderRecord(record);
    writer.Text("ENDSEC;\r\n\r\nDATA;\r\n");
    const size_t count = m_records->Size();
    for (size_t position = 0; position < count; ++position) {
        writer.DataRecord(*m_records, position);
        if (position % ProgressStep == 0)
            Report(listener, static_cast<double>(position + 1), static_cast<double>(count));
    }
    writer.Text("ENDSEC;\r\nEND-ISO-10303-21;");
    // The trailer begins right after the semicolon of the closing keyword, line break included, so
    // none is added in between.
    writer.Text(m_trailer);
    writer.Flush();
    Report(listener, 100, 100);
}

void StepFile::Write(MKXProgressListener* listener)
{
    WriteFileBeside(m_path, [this, listener](OutputStream& out) { Write(out, listener); });
}
