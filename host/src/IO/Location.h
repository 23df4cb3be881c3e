#pragma once
// A location in the file system: an absolute path with '/' as separator ('\'
// given in a path is read as a separator too). Local names are appended and
// removed at the end; an empty location names nothing.
#include <string>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"
#include "GS/UniString.h"
#include "IO/Name.h"

namespace IO {

class KXHostLibsExport Location {
public:
    Location() = default;
    explicit Location(const GS::UniString& path);
    explicit Location(const std::string& utf8Path);

    // APIERR_BADPARS for an empty location or a null argument.
    GSErrCode ToPath(GS::UniString* path) const;
    GS::UniString ToDisplayText() const { return GS::UniString::FromUtf8(m_path); }
    const std::string& ToUtf8Path() const { return m_path; }
    bool IsEmpty() const { return m_path.empty(); }

    // APIERR_BADNAME for an empty name or one with a separator.
    GSErrCode AppendToLocal(const Name& name);
    // APIERR_BADPARS when there is no local name left to remove.
    GSErrCode DeleteLastLocalName();
    GSErrCode GetLastLocalName(Name* name) const;

    bool operator==(const Location& other) const = default;

private:
    std::string m_path;
};

} // namespace IO
