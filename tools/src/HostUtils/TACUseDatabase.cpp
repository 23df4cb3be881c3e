/*
 * Makes a database current for the lifetime of an object. Both constructors go through SwitchTo,
 * which saves the current database and changes it only if the given test says it differs; the
 * destructor changes back only after a switch that worked. Failures are logged and not reported to
 * the caller. Nested objects unwind in reverse order, each restoring what it found.
 */
#include "HostUtils/TACUseDatabase.h"

#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"

namespace {

constexpr GSType kGetCurrentDatabase = FourCharCode("GDAT");
constexpr GSType kChangeCurrentDatabase = FourCharCode("CDAT");

// A zero-filled record with nothing but the type.
Host::DatabaseInfo RecordOfType(int type)
{
    Host::DatabaseInfo record{};
    record.type = type;
    return record;
}

} // namespace

template <typename Differs>
void TACUseDatabase::SwitchTo(const Host::DatabaseInfo& target, Differs differs)
{
    if (const GSErrCode error = ACAPI_Database(kGetCurrentDatabase, &m_saved, nullptr, nullptr); error != NoError) {
        KX_LOG_AS(true, "TACUseDatabase::TACUseDatabase", "Failed to get current database, err: {0}", error);
        return;
    }
    // Already in the right place: m_switched is not set, so the destructor has nothing to undo.
    if (!differs(m_saved))
        return;
    // The host call takes a pointer to a modifiable record, so it gets a copy and the caller's
    // stays as it is.
    Host::DatabaseInfo wanted = target;
    const GSErrCode error = ACAPI_Database(kChangeCurrentDatabase, &wanted, nullptr, nullptr);
    if (error != NoError)
        KX_LOG_AS(true, "TACUseDatabase::TACUseDatabase", "Failed to switch current database, err: {0}", error);
    m_switched = error == NoError;
}

TACUseDatabase::TACUseDatabase(int type)
{
    // Compares types only: any current database of the wanted type is good enough and stays
    // current.
    SwitchTo(RecordOfType(type), [type](const Host::DatabaseInfo& current) { return current.type != type; });
}

TACUseDatabase::TACUseDatabase(const Host::DatabaseInfo& wanted)
{
    // Compares identifiers, so another database of the same type still causes a switch.
    SwitchTo(wanted, [&wanted](const Host::DatabaseInfo& current) { return current.databaseId != wanted.databaseId; });
}

TACUseDatabase::~TACUseDatabase()
{
    if (!m_switched)
        return;
    if (const GSErrCode error = ACAPI_Database(kChangeCurrentDatabase, &m_saved, nullptr, nullptr); error != NoError)
        KX_LOG_AS(true, "TACUseDatabase::~TACUseDatabase", "Failed to revert current database, err: {0}", error);
}
