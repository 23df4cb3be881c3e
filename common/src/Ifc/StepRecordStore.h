#pragma once
// The data records of a STEP model, in file order followed by the records added
// since, with look-ups by id and by tag.
//
// Storage is laid out for files of hundreds of megabytes. A record read from a
// file is kept as its tape form (StepTape.h) in large shared blocks, plus a slot of
// 24 bytes; only when a caller asks for it is it turned into a StepRecord, which
// then stays (so changes made through it are kept and written). Records added in
// memory are StepRecords from the start. Records never move: a pointer or
// reference handed out stays valid for the life of the store. The tape blocks,
// the slots and the indexes' tables of a large model are large blocks
// (Platform/LargeBlocks.h): fewer page faults to fill them, and fewer misses of
// the translation buffer when a look-up reads them.
//
// The id index is the slot sequence itself while ids ascend (the usual case, and
// added records continue from the largest id), else a sorted list of (id,
// position): an ordered look-up in O(log n). The tag and GlobalId indexes
// (StepKeyIndex.h) are hash tables of positions, built once the file is read,
// whose keys stay in the tape blocks.
// Internal to the library.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Ifc/StepKeyIndex.h"
#include "Ifc/StepRecord.h"
#include "Platform/LargeBlockAllocator.h"

class StepRecordStore {
public:
    // The argument that is a record's tag: the eighth (in IFC, the Tag of an element).
    static constexpr size_t TagArgument = 7;

    StepRecordStore();
    ~StepRecordStore();
    StepRecordStore(const StepRecordStore&) = delete;
    StepRecordStore& operator=(const StepRecordStore&) = delete;

    // The number that stands for an entity name in tape form.
    uint32_t InternName(std::string_view name);
    const std::string& NameOf(uint32_t number) const { return m_names[number]; }

    void Reserve(size_t count) { m_slots.reserve(count); }
    // Adds a record read from a file: its tape form (name number, line, arguments),
    // whether its eighth argument is a tag (IsTag) and whether its first is a
    // GlobalId (IsGlobalId).
    void AddRead(int64_t id, std::string_view tape, bool hasTag, bool hasGlobalId);
    // Builds the indexes once every record has been read.
    void FinishReading();

    // Appends a record made in memory (line -1, no arguments).
    StepRecord& Append(int64_t id, const std::string& name);

    size_t Size() const { return m_slots.size(); }
    // The largest id of all records; 0 when there is none.
    int64_t LargestId() const { return m_largestId; }

    // The record at a position, made a StepRecord when it is not one yet.
    StepRecord* FindAt(size_t position) { return Materialise(position); }
    StepRecord* FindById(int64_t id);
    StepRecord* FindByTag(std::string_view tag);
    StepRecord* FindByGlobalId(std::string_view globalId);
    // The first record after `after` (from the start when `after` is null or not
    // one of these records) whose entity name is `name`.
    StepRecord* Next(const std::string& name, const StepRecord* after);

    // The record at a position as it stands: a StepRecord when one was made,
    // else its id and tape form.
    struct View {
        const StepRecord* record;
        int64_t id;
        const uint8_t* tape;
    };
    View At(size_t position) const;
    // Every StepRecord that exists (made in memory or asked for), in no order.
    const std::deque<StepRecord>& MaterialisedRecords() const { return m_records; }

    // Bytes held by the tape blocks, the slots and the indexes.
    size_t CompactBytes() const;

private:
    struct Slot {
        int64_t id;
        const uint8_t* tape;  // null for records made in memory
        StepRecord* record;   // null until the record is asked for
    };
    struct IdEntry {
        int64_t id;
        size_t position;
    };

    // Copies bytes into the tape blocks; the copy never moves.
    const uint8_t* Keep(std::string_view bytes);
    uint8_t* NewBlock(size_t size);
    StepRecord* Materialise(size_t position);
    // The position of the record with this id; npos when absent.
    size_t PositionOf(int64_t id) const;
    // The position of a StepRecord made or asked for; npos when it is none of them.
    size_t PositionOfRecord(const StepRecord& record) const;
    // The text of a string argument of the record read at the position (0 for the
    // first): a record that AddRead was told has a GlobalId (0) or a tag (7) there.
    std::string_view StringArgumentAt(size_t position, size_t argument) const;
    // The name number of the record at the position as it stands.
    bool HasName(size_t position, uint32_t number, const std::string& name) const;

    Platform::TLargeBlockVector<Slot> m_slots;
    // Frees a tape block of this size.
    struct TapeBlockFree {
        size_t bytes;
        void operator()(uint8_t* block) const noexcept;
    };

    std::vector<std::unique_ptr<uint8_t[], TapeBlockFree>> m_blocks;
    uint8_t* m_block = nullptr; // the block being filled
    size_t m_blockSize = 0;
    size_t m_blockUsed = 0;
    size_t m_tapeBytes = 0;

    std::deque<std::string> m_names; // a deque: the index's views must not move
    std::unordered_map<std::string_view, uint32_t> m_nameNumbers;

    std::deque<StepRecord> m_records;

    bool m_idsAscend = true;
    std::vector<IdEntry> m_idIndex; // used when ids do not ascend
    std::vector<size_t> m_tagPositions;      // while reading
    std::vector<size_t> m_globalIdPositions; // while reading
    StepKeyIndex m_tags;
    StepKeyIndex m_globalIds;
    int64_t m_largestId = 0;
    bool m_anyRecord = false;
};
