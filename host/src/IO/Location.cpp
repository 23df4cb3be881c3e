/*
 * Keeps a path as UTF-8 text with '/' separators and edits it as text, without asking the file
 * system. The constructors normalise it, and the editing methods rely on there being no trailing
 * separator except the root's.
 */
#include "IO/Location.h"

#include <algorithm>

#include "Api/ErrorCodes.h"

namespace IO {

namespace {

// '\' becomes '/', and a trailing separator goes (except the root's).
std::string Normalised(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

Location::Location(const GS::UniString& path) : m_path(Normalised(path.ToUtf8())) {}

Location::Location(const std::string& utf8Path) : m_path(Normalised(utf8Path)) {}

GSErrCode Location::ToPath(GS::UniString* path) const
{
    if (path == nullptr || m_path.empty())
        return APIERR_BADPARS;
    *path = ToDisplayText();
    return NoError;
}

GSErrCode Location::AppendToLocal(const Name& name)
{
    const std::string text = name.ToString().ToUtf8();
    // A separator inside the name would add more than one level.
    if (text.empty() || text.find_first_of("/\\") != std::string::npos)
        return APIERR_BADNAME;
    // The root "/" becomes "/a" and not "//a"; an empty path also becomes "/a".
    if (m_path.empty() || m_path.back() != '/')
        m_path += '/';
    m_path += text;
    return NoError;
}

GSErrCode Location::DeleteLastLocalName()
{
    const std::size_t slash = m_path.rfind('/');
    if (m_path.empty() || m_path == "/" || slash == std::string::npos)
        return APIERR_BADPARS;
    // "/a/b" is cut to "/a", but "/a" keeps its slash and becomes the root.
    m_path.erase(slash == 0 ? 1 : slash);
    return NoError;
}

GSErrCode Location::GetLastLocalName(Name* name) const
{
    // A path without a separator is its own last name.
    const std::size_t slash = m_path.rfind('/');
    if (name == nullptr || m_path.empty() || m_path == "/")
        return APIERR_BADPARS;
    *name = Name(GS::UniString::FromUtf8(slash == std::string::npos ? m_path : m_path.substr(slash + 1)));
    return NoError;
}

} // namespace IO
