#pragma once
// The base of every element of a drawing document. Its constructor registers the
// element with the document before anything else happens, so that the document
// frees it even when it never enters a list; derived constructors must not throw.
// Elements are never deleted one by one: they die with their document.
//
// The element owns its transformation, line type and draw attributes; setting a
// transformation frees the one set before. The XML node and the pattern are only
// referred to. Colours are 0xRRGGBB, -1 when unset.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Drawing/CACSharedName.h"
#include "Drawing/TACDrawAttributes.h"
#include "Drawing/TACLineTypeDef.h"
#include "Drawing/TACPattern.h"
#include "Drawing/TACTransformation.h"
#include "Library/DLLExport.h"

class CACDocument;
class TiXmlNode;

class DLLExport CACDocumentElement {
public:
    explicit CACDocumentElement(CACDocument& document);
    CACDocumentElement(const CACDocumentElement&) = delete;
    CACDocumentElement& operator=(const CACDocumentElement&) = delete;
    virtual ~CACDocumentElement();

    // The element's transformation; null when it has none.
    virtual TACTransformation* GetTranformation() const;
    // Takes ownership of the transformation (null removes it), freeing the one that
    // was set before.
    virtual void SetTranformation(TACTransformation* transformation);

    int32_t GetColor() const { return m_color; }
    bool IsColorSet() const { return m_colorSet; }
    // Stores the colour and marks it as set.
    void SetColor(int32_t color);

    // The kept value of the XML attribute; empty when it was not kept.
    std::string GetAttribute(const std::string& name) const;
    // The kept value read as a decimal integer (leading blanks and a sign allowed,
    // reading stops at the first other character), cut to 32 bits; the default when
    // the attribute is missing, starts with no digit or exceeds 64 bits.
    int GetIntAttribute(const std::string& name, int defaultValue) const;

    // The 1-based row and column of the element's XML node in its file.
    int32_t GetParsedPositionRow() const { return m_parsedPositionRow; }
    int32_t GetParsedPositionColumn() const { return m_parsedPositionColumn; }
    void SetParsedPosition(int32_t row, int32_t column);
    TiXmlNode* GetParsedXMLNode() const { return m_parsedXMLNode; }
    void SetParsedXMLNode(TiXmlNode* node) { m_parsedXMLNode = node; }
    // The pattern inside whose definition the element stands; null for ordinary
    // elements.
    TACPattern* GetPattern() const { return m_pattern; }
    void SetPattern(TACPattern* pattern) { m_pattern = pattern; }

    // -1.0 when unset.
    double lineTypeSize = -1.0;
    // The layer the element was drawn on (DXF drawings); empty when unknown.
    std::wstring layerName;
    // Readers that set it for many elements share the document's copy
    // (`CACDocument::ShareName`).
    CACSharedName lineTypeName;
    std::unique_ptr<TACLineTypeDef> lineTypeDef;
    // Filled by the DXF reader only.
    std::wstring auxName;
    // -1.0 when unset.
    double lineTypeScale = -1.0;
    // The fill value as written (UTF-8).
    std::string fill;
    // Null when the element sets none of its own.
    std::unique_ptr<TACDrawAttributes> drawAttributes;
    // The XML attributes kept as written, name to value (UTF-8).
    std::map<std::string, std::string> attributes;
    CACDocument& document;

private:
    std::unique_ptr<TACTransformation> m_transformation;
    int32_t m_parsedPositionRow = -1;
    int32_t m_parsedPositionColumn = 0;
    int32_t m_color = -1;
    bool m_colorSet = false;
    TiXmlNode* m_parsedXMLNode = nullptr;
    TACPattern* m_pattern = nullptr;
};
