/*
 * Assignment replaces the pointer and never edits the stored text, so other holders of the old
 * text keep it unchanged.
 */
#include "Drawing/CACSharedName.h"

CACSharedName::CACSharedName(const std::wstring& text)
{
    *this = text;
}

CACSharedName& CACSharedName::operator=(const std::wstring& text)
{
    if (text.empty())
        m_text.reset();
    else if (!m_text || *m_text != text)
        m_text = std::make_shared<const std::wstring>(text);
    return *this;
}

const std::wstring& CACSharedName::Empty()
{
    static const std::wstring empty;
    return empty;
}
