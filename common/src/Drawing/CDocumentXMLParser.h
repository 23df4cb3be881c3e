#pragma once
// The reader of the suite's SVG drawing dialect: every "svg" element of a file
// becomes one drawing document, with its elements, groups, blocks (symbols) and
// fill patterns. It also reads the clip and transform files that may stand beside
// a drawing, reads single XML elements for the vector images of catalogue
// profiles, and saves a copy of the loaded XML without chosen nodes.
//
// Tag names are compared exactly; attribute names without regard to case, except
// the common attributes (colours, pens, line types, fonts, transform), whose names
// are compared exactly. A value that is not a number reads as 0, one that is not a
// colour as black. A path with malformed data is dropped as a whole. Picture names
// are accepted only inside the drawing's folder.
//
// The reader owns its XML document and its documents; both die with it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Drawing/CACDocument.h"
#include "Drawing/TACBoundingBox.h"
#include "Drawing/TACTransformation.h"
#include "Drawing/TXMLRemoveInfo.h"
#include "Formats/CXMLParser.h"
#include "Library/DLLExport.h"

class CACBlock;
class CACDocumentElement;
class CACGroup;
class MKXProgressListener;

// A colour as red, green and blue from 0 to 1.
struct ColorStruct {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

class DLLExport CDocumentXMLParser : public CXMLParser {
public:
    CDocumentXMLParser();
    // Loads and reads the file at once, as Parse does.
    CDocumentXMLParser(const std::wstring& path, MKXProgressListener* listener);
    ~CDocumentXMLParser() override;

    // Loads the file and reads each of its "svg" elements into a new document.
    // Null, with no documents, when the file cannot be loaded (logged).
    TiXmlDocument* Parse(const std::wstring& path, MKXProgressListener* listener);
    const std::vector<CACDocument*>& GetDocuments() const { return m_documents; }

    // Reads one element and its children into the given lists; the elements are
    // constructed for (and owned by) the given document. No picture folder is
    // searched.
    void ParseNode(TiXmlElement* element, CACDocument& document, std::map<std::string, CACBlock*>& blocks,
        std::vector<CACDocumentElement*>& elements, std::vector<std::unique_ptr<TACPattern>>& patterns,
        MKXProgressListener* listener);

    // The box of the clip file beside the drawing; empty when it is missing or has
    // fewer than four numbers.
    TACBoundingBox ParseClip() const;
    // The transformation of the transform file beside the drawing: a translation
    // for two numbers, the full transformation for six, else the identity.
    TACTransformation ParseTransformation() const;

    // The colour of "#rrggbb" or of one of the 31 colour names (any letter case);
    // black for anything else.
    static ColorStruct RGBFromColorName(const std::string& text);
    // The colour as 0xRRGGBB.
    static int32_t ColorValue(const ColorStruct& color);
    // The value of the item of a "style" text: the text between the first ':'
    // after the first occurrence of the name and the next ';', untrimmed.
    static std::string GetStyleParam(const std::string& style, const std::string& name);
    // The first two numbers of the element's "origin" attribute, 0 when missing.
    static void ParseXYOffset(TiXmlElement* element, double& x, double& y);

    // Applies the removals to the XML document (RemoveNodes) and writes it, in
    // UTF-8, to the path: beside it first, then moved into place, so that a failed
    // save leaves no file behind (and an earlier file as it was). False, logged,
    // when the file could not be written.
    static bool SaveCopyWithoutNodes(TiXmlDocument& xmlDocument, const std::vector<TXMLRemoveInfo>& removals,
        const std::wstring& path);
    // Removes each listed node of the document with everything inside it, or, for
    // a record with subpath indices, those subpaths from the node's "d". Each node
    // is changed once (removing it as a whole wins); nodes of another document, and
    // nodes inside a node that goes as a whole, are passed over.
    static void RemoveNodes(TiXmlDocument& xmlDocument, const std::vector<TXMLRemoveInfo>& removals);
    // Removes the subpaths of those numbers (counted from 0 as the reader counts
    // them: a first subpath may begin without a move, every further one begins at
    // an "M" or "m") from the element's "d". Of a "d" that the reader cannot read,
    // the subpaths begin at every "M" or "m" and text before the first move is
    // dropped. A kept subpath that begins with a relative move right after a
    // removed one gets the absolute move to its start, so that it stays where it
    // was. An element without "d" is left as it is.
    static void RemovePathSubpaths(TiXmlElement& node, const std::vector<long long>& indices);

protected:
    struct Target;

    void ParseDocuments(MKXProgressListener* listener);
    void ParseChildren(TiXmlElement& element, Target& target);
    void ParseTag(TiXmlElement& element, Target& target);
    void ParseCommonAttributes(TiXmlElement& element, CACDocumentElement& result);
    void ParseCircle(TiXmlElement& element, Target& target);
    void ParseLine(TiXmlElement& element, Target& target);
    void ParsePolyline(TiXmlElement& element, Target& target);
    void ParsePath(TiXmlElement& element, Target& target);
    void ParseText(TiXmlElement& element, Target& target);
    void ParseImage(TiXmlElement& element, Target& target);
    void ParseUse(TiXmlElement& element, Target& target);
    void ParseGroup(TiXmlElement& element, Target& target);
    void ParseSymbol(TiXmlElement& element, Target& target);
    void ParsePattern(TiXmlElement& element, Target& target);

private:
    // The path of the companion file: the extension replaced by the word.
    std::wstring CompanionPath(const std::wstring& word) const;
    // Marks, records and lists an element read from the node.
    // markPattern is false for what is never marked with its pattern.
    void AddElement(CACDocumentElement& result, TiXmlElement& element, Target& target, bool markPattern = true);

    std::vector<CACDocument*> m_documents;
    std::wstring m_filePath;
    CACDocument* m_currentDocument = nullptr;
};
