#pragma once
// Reads an SVG map written by VfkSvgWriter back with the drawing-dialect reader
// and compares what it reads with the map the file was written from: the nine
// layer groups (layer, colour, pen and the other style attributes), the symbol
// blocks and their placements, the polygons, texts, arrows and inner drawings of
// every group in the order the writer walks the map, and that every number read
// is finite. Shared by the writer tests and the cadastral-map fuzz target.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CACDocument;
class CACDocumentElement;
class CDocumentXMLParser;
class TiXmlDocument;
class VfkMapData;

namespace korvex::test {

class VfkReadBack {
public:
    // Reads the file; Document() is null when the reader could not load it.
    explicit VfkReadBack(const std::wstring& svgPath);
    ~VfkReadBack();

    const CACDocument* Document() const;
    // The XML document as the reader loaded it (owned by the reader); null when it
    // could not load the file.
    const TiXmlDocument* Xml() const { return m_xml; }
    // The elements between the start and the end of the index-th top-level group
    // (0 to 8); empty when there is no such group.
    std::vector<const CACDocumentElement*> Group(size_t index) const;
    // Every difference from the map, one line each; empty when the file reads back
    // whole.
    std::vector<std::string> Faults(const VfkMapData& map, int32_t units, double originX, double originY) const;

private:
    std::unique_ptr<CDocumentXMLParser> m_parser;
    const TiXmlDocument* m_xml = nullptr;
};

// The text that the reader gives for a map text written as element content: text
// that is not UTF-8 taken from the ANSI code page, the characters XML cannot hold
// left out, white space condensed to single blanks and trimmed at both ends, and
// byte-order marks at the start dropped (the XML reader does both), as wide text.
std::wstring VfkTextAsRead(const std::string& mapText);

} // namespace korvex::test
