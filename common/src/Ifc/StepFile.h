#pragma once
// One ISO 10303-21 (STEP) exchange file in memory: the records of its header
// sections and of its data section, each a list of typed argument values in which
// strings keep their encoded form. A StepFile is read whole from its path when it
// is constructed (or is empty), lets callers look records up by id, by tag (the
// eighth argument, in IFC the Tag of an element), by GlobalId (the first argument
// of IFC's rooted entities) and by entity name, appends
// records with fresh ids, and writes the whole model to a stream or back to its
// path. It knows no schema.
//
// Records are never removed or reordered; a pointer or reference to a record that
// any operation hands out stays valid for the life of the file, and changes made
// through it are written. New ids continue from the largest id read, so a file
// whose ids do not ascend never gets a duplicate.
//
// Every failure is a KXException; cancelling through the progress listener gives
// the code -7004 and "Aborted". Writing to the path goes to a temporary file beside
// it, which replaces the file only when all was written, so a failure or a cancel
// leaves the file as it was. One thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Ifc/StepRecord.h"
#include "Library/DLLExport.h"

class InputStream;
class MKXProgressListener;
class OutputStream;
class StepRecordStore;

class DLLExport StepFile {
public:
    // Stores the path and, when it is not empty, reads the file, reporting the bytes
    // read of the file's size to the listener.
    explicit StepFile(const std::wstring& path = std::wstring(), MKXProgressListener* listener = nullptr);
    // Reads the model from a stream of `size` bytes (the file constructor's work,
    // for text that is not in a file); the path stays empty.
    StepFile(InputStream& input, int64_t size, MKXProgressListener* listener = nullptr);
    virtual ~StepFile();
    StepFile(const StepFile&) = delete;
    StepFile& operator=(const StepFile&) = delete;

    // A new data record with the next id (the largest id so far plus one), line
    // -1, the name and no arguments; the caller adds the arguments through it.
    StepRecord& AddRecord(const std::string& name);
    // The data record with the id (the one read last when ids repeat); null when none.
    StepRecord* FindRecordByRef(int64_t id);
    // The data record read with this tag; records added later are not indexed.
    StepRecord* FindRecordByTag(const std::string& tag);
    // The data record read whose first argument is this GlobalId (the 22 characters
    // of 0-9, A-Z, a-z, '_' and '$' that IFC's rooted entities begin with); the
    // one read last when several share it; records added later are not indexed.
    StepRecord* FindRecordByGlobalId(const std::string& globalId);
    // The first data record after `after` whose entity name is exactly `name`;
    // from the start when `after` is null or not one of the data records.
    StepRecord* NextRecord(const std::string& name, const StepRecord* after);
    std::string GetFileSchema() const { return m_schema; }

    // Writes the model; the listener hears 1, 1001, 2001, ... of the number of data
    // records, then 100 of 100. A record holding a real that cannot be written (NaN
    // or a negative infinity) fails before anything is written.
    void Write(OutputStream& out, MKXProgressListener* listener);
    // Writes the model into the file at its path (see above).
    void Write(MKXProgressListener* listener);

    const std::wstring& GetPath() const { return m_path; }
    const std::string& GetTrailer() const { return m_trailer; }
    // False when the file read ended before its "END-ISO-10303-21;" line (a
    // truncated file, whose records are only a part); true for a model not read.
    bool IsComplete() const { return m_complete; }
    const std::vector<StepRecord>& GetHeaderRecords() const { return m_header; }
    // The decoded first and sixth arguments of the FILE_NAME header record.
    const std::wstring& GetFileName() const { return m_fileName; }
    const std::wstring& GetOriginatingSystem() const { return m_originatingSystem; }
    int64_t GetLastId() const { return m_lastId; }
    // The number of data records.
    size_t GetRecordCount() const;
    // The data record at a position in file order (0 to GetRecordCount() - 1).
    StepRecord& GetRecordAt(size_t position);
    // The bytes that the data records take in their compact form (tape, slots and
    // indexes), records that were asked for as StepRecords not counted.
    size_t GetCompactBytes() const;

private:
    void Read(InputStream& input, int64_t size, MKXProgressListener* listener);
    void InterpretHeader();

    std::wstring m_path;
    std::string m_trailer;
    bool m_complete = true;
    std::vector<StepRecord> m_header;
    std::unique_ptr<StepRecordStore> m_records;
    int64_t m_lastId = 0;
    std::string m_schema;
    std::wstring m_fileName;
    std::wstring m_originatingSystem;
};
