/*
 * Registers each element with its document and keeps its transformation, colour and XML
 * attributes. The attribute getters only look up the map, so a missing name adds no entry.
 */
#include "Drawing/CACDocumentElement.h"

#include <limits>

#include "Drawing/CACDocument.h"
#include "Library/utils.h"

CACDocumentElement::CACDocumentElement(CACDocument& document) : document(document)
{
    document.ownedElements.push_back(this);
}

CACDocumentElement::~CACDocumentElement() = default;

TACTransformation* CACDocumentElement::GetTranformation() const
{
    return m_transformation.get();
}

void CACDocumentElement::SetTranformation(TACTransformation* transformation)
{
    // The pointer must not be the one already held, since reset would free it and keep it.
    m_transformation.reset(transformation);
}

void CACDocumentElement::SetColor(int32_t color)
{
    m_color = color;
    // A separate flag lets -1 count as a set colour, which CACText relies on.
    m_colorSet = true;
}

std::string CACDocumentElement::GetAttribute(const std::string& name) const
{
    const auto found = attributes.find(name);
    return found != attributes.end() ? found->second : std::string();
}

int CACDocumentElement::GetIntAttribute(const std::string& name, int defaultValue) const
{
    const auto found = attributes.find(name);
    if (found == attributes.end())
        return defaultValue;
    // The cast keeps the low 32 bits: 4294967298 becomes 2.
    return static_cast<int>(CUtils::ToLongLong(found->second.c_str(), 10, defaultValue));
}

void CACDocumentElement::SetParsedPosition(int32_t row, int32_t column)
{
    m_parsedPositionRow = row;
    m_parsedPositionColumn = column;
}
