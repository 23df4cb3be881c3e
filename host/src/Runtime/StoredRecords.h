#pragma once
// Between the host's data records (user data of elements and attributes, module
// data) and the data blocks the project stores: a read hands out a new host
// handle with a copy of the bytes (the caller releases it), a write copies the
// bytes of the caller's handle.
#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Project/ProjectRecords.h"

namespace HostRuntime {

// Fills version, platform sign and, where the record has them, flags; with
// `withData` also a new handle with the bytes (null for a record without data).
template <typename Record>
GSErrCode ReadStored(const HostProject::StoredData& stored, Record& record, bool withData = true)
{
    record.dataVersion = stored.version;
    record.platformSign = stored.platformSign;
    if constexpr (requires { record.flags; })
        record.flags = stored.flags;
    record.dataHdl = nullptr;
    if (!withData || !stored.bytes)
        return NoError;
    record.dataHdl = GS::NewHandleFrom(stored.bytes->data(), stored.bytes->size());
    return record.dataHdl == nullptr ? APIERR_MEMFULL : NoError;
}

template <typename Record>
HostProject::StoredData ToStored(const Record& record)
{
    HostProject::StoredData stored;
    stored.version = record.dataVersion;
    stored.platformSign = record.platformSign;
    if constexpr (requires { record.flags; })
        stored.flags = record.flags;
    if (record.dataHdl != nullptr)
        stored.bytes = std::string(*record.dataHdl, GS::GetHandleSize(record.dataHdl));
    return stored;
}

} // namespace HostRuntime
