#pragma once
// One 2D drawing in memory: a flat list of primitive elements in document order
// (groups are a CACGroup marker and a later CACGroupEnd, not nested objects), the
// blocks (reusable symbols) by id, the fill patterns, an origin offset and a units
// scale. Geometry is held as read: every element keeps its own transformation and
// draw attributes.
//
// The document owns every element constructed for it, whether or not the element
// ever entered a list, and its patterns; it frees them all when it is destroyed.
// The drawing list and the block map only refer to elements. The XML document
// that the drawing was read from belongs to its reader.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Drawing/CACElementStorage.h"
#include "Drawing/CACSharedName.h"
#include "Drawing/TACPattern.h"
#include "Library/DLLExport.h"

class CACBlock;
class CACDocumentElement;
class TiXmlDocument;

class DLLExport CACDocument {
public:
    // The capacity that the list of owned elements has from the start.
    static constexpr size_t kInitialElementCapacity = 8192;

    explicit CACDocument(std::wstring name);
    CACDocument(const CACDocument&) = delete;
    CACDocument& operator=(const CACDocument&) = delete;
    ~CACDocument();

    // Constructs an element of the kind from the document (and the arguments that
    // follow it) in the document's element storage instead of the heap: for
    // readers that build many elements. The element is owned like every other.
    template <typename Element, typename... Arguments>
    Element* NewElement(Arguments&&... arguments)
    {
        void* memory = m_elementStorage.Allocate(sizeof(Element), alignof(Element));
        return ::new (memory) Element(*this, std::forward<Arguments>(arguments)...);
    }

    // Ends an element the document owns, built on the heap or in the element
    // storage; the caller has taken it out of the document's lists.
    void DestroyElement(CACDocumentElement* element);

    // The document's one stored copy of the text, for names that many of its
    // elements carry; the empty name for the empty text.
    CACSharedName ShareName(const std::wstring& text);

    // The path of the file read, or another name that the creator chose.
    std::wstring name;
    // Every element constructed for the document, in construction order; the
    // element constructor appends itself.
    std::vector<CACDocumentElement*> ownedElements;
    // The drawing list. Elements of blocks are in their block's list instead;
    // elements defined inside a fill pattern are here, marked with their pattern.
    std::vector<CACDocumentElement*> elements;
    // The negated x and y of the drawing's origin.
    double originX = 0.0;
    double originY = 0.0;
    double unitsScale = 1.0;
    // Null when there is none.
    TiXmlDocument* xmlDocument = nullptr;
    std::vector<std::unique_ptr<TACPattern>> patterns;
    // Block id (UTF-8) to block; the blocks are among the owned elements.
    std::map<std::string, CACBlock*> blocks;

private:
    CACElementStorage m_elementStorage;
    std::unordered_map<std::wstring, CACSharedName> m_sharedNames;
    // The name shared last: readers share one name for element after element.
    CACSharedName m_lastSharedName;
};
