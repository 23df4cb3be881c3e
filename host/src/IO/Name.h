#pragma once
// One local name of a path (a file or folder name, without separators).
#include "GS/HostLibsExport.h"
#include "GS/UniString.h"

namespace IO {

class KXHostLibsExport Name {
public:
    Name() = default;
    explicit Name(const GS::UniString& text) : m_text(text) {}

    const GS::UniString& ToString() const { return m_text; }
    bool IsEmpty() const { return m_text.IsEmpty(); }
    bool operator==(const Name& other) const = default;

private:
    GS::UniString m_text;
};

} // namespace IO
