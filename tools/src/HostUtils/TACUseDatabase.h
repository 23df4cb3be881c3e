#pragma once
// Makes another host database current for the life of the object and the saved
// one current again when it ends, also when an exception leaves the scope. Only a
// switch that was made is reverted; failures are logged, never thrown.
#include "Api/ProjectTypes.h"

class TACUseDatabase {
public:
    // Switches to the database of this type (a zero record with only the type)
    // unless the current one is of that type already.
    explicit TACUseDatabase(int type);
    // Switches to this record unless the current database has its unique id.
    explicit TACUseDatabase(const Host::DatabaseInfo& wanted);
    ~TACUseDatabase();

    TACUseDatabase(const TACUseDatabase&) = delete;
    TACUseDatabase& operator=(const TACUseDatabase&) = delete;

private:
    // Saves the current database and makes `target` current when `differs` says
    // the saved one is another.
    template <typename Differs>
    void SwitchTo(const Host::DatabaseInfo& target, Differs differs);

    Host::DatabaseInfo m_saved{};
    bool m_switched = false;
};
