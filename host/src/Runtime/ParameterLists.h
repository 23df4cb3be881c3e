#pragma once
// The parameter lists of add-on commands: named entries of text, integer or
// double, made, filled, read and freed by add-ons through the goodies group
// ('PLCI', 'PLCA', 'NCLP', 'GCLP', 'PLCF'). A list is named by a host handle that
// only this registry hands out; any other handle names no list (APIERR_BADPARS).
// Names are unique within a list and matched exactly.
#include <map>
#include <string>
#include <vector>

#include "Api/CommandTypes.h"
#include "GS/GSTypes.h"

namespace HostRuntime {

class ParameterLists {
public:
    ~ParameterLists();

    GSErrCode Create(GSHandle* list);
    GSErrCode Dispose(GSHandle list);
    // APIERR_BADNAME for an empty name, APIERR_NAMEALREADYUSED for a name the list
    // has, APIERR_BADPARS for an unknown kind or a text entry without text.
    GSErrCode Add(GSHandle list, const Host::CommandParameter* parameter);
    GSErrCode Count(GSHandle list, Int32* count) const;
    // By name when one is given, else by the 1-based index: APIERR_BADNAME or
    // APIERR_BADINDEX when there is no such entry.
    GSErrCode Get(GSHandle list, Host::CommandParameter* parameter) const;
    std::size_t OpenLists() const { return m_lists.size(); }

private:
    struct Entry {
        std::string name;
        Int32 kind = 0;
        Int32 intValue = 0;
        double doubleValue = 0.0;
        std::string text;
    };
    static void Fill(const Entry& entry, Int32 index, Host::CommandParameter* parameter);

    std::map<GSHandle, std::vector<Entry>> m_lists;
};

} // namespace HostRuntime
