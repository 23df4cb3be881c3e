#pragma once
// Copies between the library's plain record parts and the host's records of the
// same layout. A host's bytes never reach the library unchecked: a copy in keeps
// the part's link fields (and the header's element type), ends every id with a
// zero and keeps every flag at 0 or 1, so that a block of zeros or garbage can
// neither plant a pointer the holders follow nor leave an id without end.
#include <cstring>
#include <type_traits>

#include "Diagnostics/exceptions.h"
#include "Flat/FlatBorder.h"
#include "Flat/KorvexFlatRecords.h"
#include "Formats/TStringIdBase.h"

namespace Flat {

template <typename Value>
void SealPlain(Value&, const Value&)
{
}

template <typename Value>
void SealKept(Value& incoming, const Value& kept)
{
    incoming = kept;
}

template <typename Value>
void SealLink(Value& incoming, const Value& kept)
{
    incoming = kept;
}

template <size_t N>
void SealId(char (&text)[N], const char (&)[N])
{
    text[N - 1] = '\0';
}

template <size_t N>
void SealId(TStringIdBase<N>& id, const TStringIdBase<N>&)
{
    static_assert(sizeof(id) == N);
    reinterpret_cast<char*>(&id)[N - 1] = '\0';
}

template <typename Structure>
void SealStructure(Structure& incoming, const Structure& kept)
{
    SealId(incoming.id, kept.id);
}

inline void SealBool(bool& incoming, const bool&)
{
    unsigned char byte = 0;
    std::memcpy(&byte, &incoming, 1);
    incoming = byte != 0;
}

// Makes the host's copy safe against the record's own part.
template <typename Part>
void Seal(Part& incoming, const Part& kept)
{
#define KX_SEAL_FIELD(Record, Library, field, libraryField, offset, kind) \
    if constexpr (std::is_same_v<Part, Library>) \
        Seal##kind(incoming.libraryField, kept.libraryField);
    KX_FLAT_RECORD_OFFSETS(KX_SEAL_FIELD)
#undef KX_SEAL_FIELD
}

// The host's record as a part of the library, sealed against `kept`.
template <typename Part, typename Record>
Part TakeIn(const Record* in, const Part& kept)
{
    static_assert(std::is_trivially_copyable_v<Part>);
    static_assert(std::is_same_v<Record, void> || sizeof(Record) == sizeof(Part));
    if (in == nullptr)
        throw KXException(BadArgumentCode, "No record given");
    Part incoming = kept;
    std::memcpy(static_cast<void*>(&incoming), in, sizeof(Part));
    Seal(incoming, kept);
    return incoming;
}

// Copies the part into the host's record.
template <typename Part, typename Record>
void GiveOut(const Part& part, Record* out)
{
    static_assert(std::is_trivially_copyable_v<Part>);
    static_assert(std::is_same_v<Record, void> || sizeof(Record) == sizeof(Part));
    if (out == nullptr)
        throw KXException(BadArgumentCode, "No record to fill");
    const Part copy = part;
    std::memcpy(out, &copy, sizeof(Part));
}

} // namespace Flat
