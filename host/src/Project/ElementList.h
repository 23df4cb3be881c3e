#pragma once
// The project's elements in list order, kept in chunks that copies of the list
// share until one of them changes. An undo step copies the project before every
// change: a copy takes one pointer per chunk, not one per element, and a change
// copies only the chunk it falls in. An element is itself shared between copies
// until changed (Project::Own), so a copied chunk copies pointers, not elements.
#include <cstddef>
#include <memory>
#include <vector>

#include "Project/ProjectElement.h"

namespace HostProject {

class ElementList {
public:
    using Entry = std::shared_ptr<ProjectElement>;
    // Elements per chunk; every chunk but the last is full.
    static constexpr std::size_t ChunkSize = 256;

    std::size_t size() const { return m_size; }
    const Entry& operator[](std::size_t position) const
    {
        return (*m_chunks[position / ChunkSize])[position % ChunkSize];
    }
    const Entry& back() const { return (*this)[m_size - 1]; }
    // The entry at the position, to replace: its chunk is this list's own first.
    Entry& Slot(std::size_t position) { return OwnChunk(position / ChunkSize)[position % ChunkSize]; }

    void push_back(Entry entry)
    {
        if (m_size % ChunkSize == 0) {
            m_chunks.push_back(std::make_shared<Chunk>());
            m_chunks.back()->reserve(ChunkSize);
        }
        OwnChunk(m_chunks.size() - 1).push_back(std::move(entry));
        ++m_size;
    }

    // Removes the entry; those after it move up by one.
    void erase(std::size_t position)
    {
        // Each chunk is made the list's own as its first entry moves into the one before.
        for (std::size_t at = position; at + 1 < m_size; ++at)
            Slot(at) = std::move(Slot(at + 1));
        Chunk& last = OwnChunk(m_chunks.size() - 1);
        last.pop_back();
        if (last.empty())
            m_chunks.pop_back();
        --m_size;
    }

private:
    using Chunk = std::vector<Entry>;

    Chunk& OwnChunk(std::size_t chunk)
    {
        std::shared_ptr<Chunk>& shared = m_chunks[chunk];
        if (shared.use_count() > 1) {
            auto own = std::make_shared<Chunk>();
            own->reserve(ChunkSize);
            own->assign(shared->begin(), shared->end());
            shared = std::move(own);
        }
        return *shared;
    }

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    std::size_t m_size = 0;
};

} // namespace HostProject
