/*
 * Frees the elements that registered themselves with the document and hands out shared names,
 * remembering the last one to skip repeated map lookups.
 */
#include "Drawing/CACDocument.h"

#include "Drawing/CACDocumentElement.h"

CACDocument::CACDocument(std::wstring name) : name(std::move(name))
{
    ownedElements.reserve(kInitialElementCapacity);
}

CACDocument::~CACDocument()
{
    blocks.clear();
    elements.clear();
    for (CACDocumentElement* element : ownedElements)
        DestroyElement(element);
    ownedElements.clear();
}

void CACDocument::DestroyElement(CACDocumentElement* element)
{
    // Memory carved from the storage is released with the storage's blocks, so here only the
    // destructor runs; delete is for heap elements.
    if (m_elementStorage.Holds(element))
        element->~CACDocumentElement();
    else
        delete element;
}

CACSharedName CACDocument::ShareName(const std::wstring& text)
{
    if (text.empty())
        return CACSharedName();
    if (m_lastSharedName == text)
        return m_lastSharedName;
    auto [entry, added] = m_sharedNames.try_emplace(text);
    if (added)
        entry->second = text;
    m_lastSharedName = entry->second;
    return m_lastSharedName;
}
