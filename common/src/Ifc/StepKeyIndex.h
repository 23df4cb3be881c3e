#pragma once
// The look-up of a STEP model's records by a key they were read with (GlobalId,
// tag): an open-addressing hash table of record positions, built once from the
// positions of the records read, whose keys stay where they are (in the store's
// tape blocks) and are reached through the caller's key function. An entry takes 8 bytes and the table is between three
// eighths and three quarters full, so the index costs 11 to 22 bytes per indexed
// record. When several
// records share a key, the one at the larger position is found. Internal to the
// library.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/LargeBlockAllocator.h"

class StepKeyIndex {
public:
    static constexpr size_t NotFound = static_cast<size_t>(-1);

    // Indexes the positions, given in ascending order; keyOf(position) answers a
    // position's key.
    template <typename KeyOf>
    void Build(const std::vector<size_t>& positions, KeyOf&& keyOf)
    {
        Reserve(positions.size());
        for (const size_t position : positions) {
            if (position < PositionMask) // always, short of a trillion records
                m_entries[Slot(keyOf(position), keyOf)] = Entry(Hash(keyOf(position)), position);
        }
    }

    // The position whose key equals `key`; NotFound when none has.
    template <typename KeyOf>
    size_t Find(std::string_view key, KeyOf&& keyOf) const
    {
        if (m_entries.empty())
            return NotFound;
        const uint64_t entry = m_entries[Slot(key, keyOf)];
        return entry == 0 ? NotFound : PositionOf(entry);
    }

    size_t Bytes() const { return m_entries.capacity() * sizeof(uint64_t); }

private:
    // An entry holds the position plus one in its low 40 bits (0: empty) and the
    // key's hash in its high 24, so that most probes are decided without
    // reading a key.
    static constexpr int PositionBits = 40;
    static constexpr uint64_t PositionMask = (uint64_t{1} << PositionBits) - 1;

    static uint64_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }
    static uint64_t Entry(uint64_t hash, size_t position)
    {
        return (hash >> PositionBits << PositionBits) | (static_cast<uint64_t>(position) + 1);
    }
    static size_t PositionOf(uint64_t entry) { return static_cast<size_t>((entry & PositionMask) - 1); }
    void Reserve(size_t count);

    // The slot that holds `key`, else the empty slot where it belongs.
    template <typename KeyOf>
    size_t Slot(std::string_view key, KeyOf& keyOf) const
    {
        const uint64_t hash = Hash(key);
        const size_t mask = m_entries.size() - 1;
        for (size_t slot = static_cast<size_t>(hash) & mask;; slot = (slot + 1) & mask) {
            const uint64_t entry = m_entries[slot];
            if (entry == 0)
                return slot;
            if ((entry >> PositionBits) == (hash >> PositionBits) && keyOf(PositionOf(entry)) == key)
                return slot;
        }
    }

    Platform::TLargeBlockVector<uint64_t> m_entries; // a power of two in size, or empty
};
