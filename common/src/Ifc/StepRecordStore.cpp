#include "Ifc/StepRecordStore.h"

#include <algorithm>

#include "Ifc/StepTape.h"
#include "Platform/LargeBlocks.h"

namespace {

// Tape blocks grow from the first size to the largest by doubling, so that a small
// file takes little memory and a large one few blocks; a record larger than the
// largest block gets one of its own. The largest are large blocks
// (Platform/LargeBlocks.h) of ordinary pages: the tape is the bulk of a model's
// memory and is written once, in order, while the file is read; with huge pages
// a large file's open took twice as long or more on a virtual machine (the
// host's clearing of each fresh 2 MB page), for look-ups by GlobalId about 15 %
// faster. The slots and indexes, read in no order, keep huge pages.
constexpr size_t FirstBlockSize = size_t{1} << 12;
constexpr size_t BlockSize = Platform::kLargeBlockMapped;
constexpr size_t NotFound = static_cast<size_t>(-1);

// Sorts the entries by key, keeping for every key only the entry read last.
template <typename Entry, typename Key>
void SortKeepingLast(std::vector<Entry>& entries, Key key)
{
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
    auto kept = entries.begin();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const auto following = std::next(entry);
        if (following != entries.end() && key(*following) == key(*entry))
            continue;
        *kept++ = *entry;
    }
    entries.erase(kept, entries.end());
    entries.shrink_to_fit();
}

} // namespace

void StepRecordStore::TapeBlockFree::operator()(uint8_t* block) const noexcept
{
    Platform::FreeLargeBlock(block, bytes);
}

StepRecordStore::StepRecordStore() = default;
StepRecordStore::~StepRecordStore() = default;

uint32_t StepRecordStore::InternName(std::string_view name)
{
    const auto found = m_nameNumbers.find(name);
    if (found != m_nameNumbers.end())
        return found->second;
    const auto number = static_cast<uint32_t>(m_names.size());
    const std::string& kept = m_names.emplace_back(name);
    m_nameNumbers.emplace(kept, number);
    return number;
}

uint8_t* StepRecordStore::NewBlock(size_t size)
{
    m_tapeBytes += size;
    return m_blocks.emplace_back(static_cast<uint8_t*>(Platform::AllocateLargeBlock(size, Platform::LargeBlockPages::Ordinary)), TapeBlockFree{size}).get();
}

const uint8_t* StepRecordStore::Keep(std::string_view bytes)
{
    uint8_t* kept;
    if (bytes.size() > BlockSize) {
        // A record too large for a block gets one of its own; the current block goes on filling.
        kept = NewBlock(bytes.size());
    } else {
        if (m_block == nullptr || m_blockSize - m_blockUsed < bytes.size()) {
            m_blockSize = std::max(bytes.size(), m_block == nullptr ? FirstBlockSize : std::min(BlockSize, m_blockSize * 2));
            m_block = NewBlock(m_blockSize);
            m_blockUsed = 0;
        }
        kept = m_block + m_blockUsed;
        m_blockUsed += bytes.size();
    }
    std::copy(bytes.begin(), bytes.end(), kept);
    return kept;
}

void StepRecordStore::AddRead(int64_t id, std::string_view tape, bool hasTag, bool hasGlobalId)
{
    const uint8_t* kept = Keep(tape);
    if (hasTag)
        m_tagPositions.push_back(m_slots.size());
    if (hasGlobalId)
        m_globalIdPositions.push_back(m_slots.size());
    m_slots.push_back({id, kept, nullptr});
    m_largestId = m_anyRecord ? std::max(m_largestId, id) : id;
    m_anyRecord = true;
}

void StepRecordStore::FinishReading()
{
    for (size_t position = 1; position < m_slots.size() && m_idsAscend; ++position)
        m_idsAscend = m_slots[position - 1].id < m_slots[position].id;
    if (!m_idsAscend) {
        m_idIndex.reserve(m_slots.size());
        for (size_t position = 0; position < m_slots.size(); ++position)
            m_idIndex.push_back({m_slots[position].id, position});
        SortKeepingLast(m_idIndex, [](const IdEntry& entry) { return entry.id; });
    }
    m_tags.Build(m_tagPositions, [this](size_t position) { return StringArgumentAt(position, TagArgument); });
    m_tagPositions = {};
    m_globalIds.Build(m_globalIdPositions, [this](size_t position) { return StringArgumentAt(position, 0); });
    m_globalIdPositions = {};
}

StepRecord& StepRecordStore::Append(int64_t id, const std::string& name)
{
    StepRecord& record = m_records.emplace_back();
    record.id = id;
    record.name = name;
    // The records that are added (sets, quantities, properties, relationships)
    // take up to eight arguments, one by one: room for them at once.
    record.arguments.reserve(8);
    const size_t position = m_slots.size();
    if (m_idsAscend && !m_slots.empty() && m_slots.back().id >= id) {
        // Only reached by a caller who gave an id out of order: index every record.
        m_idsAscend = false;
        for (size_t earlier = 0; earlier < m_slots.size(); ++earlier)
            m_idIndex.push_back({m_slots[earlier].id, earlier});
        m_idIndex.push_back({id, position});
        SortKeepingLast(m_idIndex, [](const IdEntry& entry) { return entry.id; });
    } else if (!m_idsAscend) {
        const auto at = std::upper_bound(m_idIndex.begin(), m_idIndex.end(), id,
            [](int64_t value, const IdEntry& entry) { return value < entry.id; });
        if (at != m_idIndex.begin() && std::prev(at)->id == id)
            std::prev(at)->position = position;
        else
            m_idIndex.insert(at, {id, position});
    }
    m_slots.push_back({id, nullptr, &record});
    m_largestId = m_anyRecord ? std::max(m_largestId, id) : id;
    m_anyRecord = true;
    return record;
}

size_t StepRecordStore::PositionOf(int64_t id) const
{
    if (m_idsAscend) {
        const auto at = std::lower_bound(m_slots.begin(), m_slots.end(), id,
            [](const Slot& slot, int64_t value) { return slot.id < value; });
        return at != m_slots.end() && at->id == id ? static_cast<size_t>(at - m_slots.begin()) : NotFound;
    }
    const auto at = std::lower_bound(m_idIndex.begin(), m_idIndex.end(), id,
        [](const IdEntry& entry, int64_t value) { return entry.id < value; });
    return at != m_idIndex.end() && at->id == id ? at->position : NotFound;
}

StepRecord* StepRecordStore::Materialise(size_t position)
{
    Slot& slot = m_slots[position];
    if (slot.record != nullptr)
        return slot.record;
    StepTape::Cursor cursor(slot.tape);
    StepRecord& record = m_records.emplace_back();
    record.id = slot.id;
    record.name = m_names[static_cast<size_t>(cursor.GetUnsigned())];
    record.line = static_cast<int32_t>(cursor.GetUnsigned());
    StepTape::GetArguments(cursor, record.arguments);
    slot.record = &record;
    return &record;
}

size_t StepRecordStore::PositionOfRecord(const StepRecord& record) const
{
    // Its id leads to it unless the id repeats or was changed through the record.
    const size_t byId = PositionOf(record.id);
    if (byId != NotFound && m_slots[byId].record == &record)
        return byId;
    for (size_t position = 0; position < m_slots.size(); ++position)
        if (m_slots[position].record == &record)
            return position;
    return NotFound;
}

StepRecord* StepRecordStore::FindById(int64_t id)
{
    const size_t position = PositionOf(id);
    return position == NotFound ? nullptr : Materialise(position);
}

StepRecord* StepRecordStore::FindByTag(std::string_view tag)
{
    const size_t position = m_tags.Find(tag, [this](size_t at) { return StringArgumentAt(at, TagArgument); });
    return position == StepKeyIndex::NotFound ? nullptr : Materialise(position);
}

StepRecord* StepRecordStore::FindByGlobalId(std::string_view globalId)
{
    const size_t position = m_globalIds.Find(globalId, [this](size_t at) { return StringArgumentAt(at, 0); });
    return position == StepKeyIndex::NotFound ? nullptr : Materialise(position);
}

std::string_view StepRecordStore::StringArgumentAt(size_t position, size_t argument) const
{
    StepTape::Cursor cursor(m_slots[position].tape);
    cursor.GetUnsigned(); // name
    cursor.GetUnsigned(); // line
    for (size_t before = 0; before < argument; ++before)
        StepTape::SkipArgument(cursor);
    cursor.GetToken(); // a string
    return cursor.GetText();
}

bool StepRecordStore::HasName(size_t position, uint32_t number, const std::string& name) const
{
    const Slot& slot = m_slots[position];
    if (slot.record != nullptr)
        return slot.record->name == name;
    return StepTape::Cursor(slot.tape).GetUnsigned() == number;
}

StepRecord* StepRecordStore::Next(const std::string& name, const StepRecord* after)
{
    size_t position = 0;
    if (after != nullptr) {
        const size_t found = PositionOfRecord(*after);
        if (found != NotFound)
            position = found + 1;
    }
    const auto known = m_nameNumbers.find(name);
    // A name that no record was read with can only match records made or changed in memory.
    const uint32_t number = known != m_nameNumbers.end() ? known->second : UINT32_MAX;
    for (; position < m_slots.size(); ++position)
        if (HasName(position, number, name))
            return Materialise(position);
    return nullptr;
}

StepRecordStore::View StepRecordStore::At(size_t position) const
{
    const Slot& slot = m_slots[position];
    return {slot.record, slot.id, slot.tape};
}

size_t StepRecordStore::CompactBytes() const
{
    return m_tapeBytes + m_slots.capacity() * sizeof(Slot) + m_idIndex.capacity() * sizeof(IdEntry)
        + m_tags.Bytes() + m_globalIds.Bytes();
}
