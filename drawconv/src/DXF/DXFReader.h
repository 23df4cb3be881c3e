#pragma once
// The DXF reader: reads a drawing in the ASCII form of the Drawing Interchange
// Format into a drawing document. The file is read into sections of
// group-code/value pairs, each section is cut into objects (one table record or
// entity each), and the stages fill the document in order: tables, entities,
// blocks, INSERT expansion, line types.
//
// The reader is safe on any input: group codes, counts and line numbers saturate,
// the file is read only up to the size it had when it was opened, and a binary
// DXF is refused rather than read as text. HEADER, CLASSES, OBJECTS and
// THUMBNAILIMAGE are read and not used.
#include <memory>
#include <string>
#include <vector>

#include "DXF/Conversion/DXFDocumentConverter.h"
#include "DXF/DXFInsertExpansion.h"
#include "DXF/DXFSections.h"

class CACDocument;
class CDXFBlock;
class DXFEntityConverter;
class MKXProgressListener;
struct TDXFTables;

// Results of ReadDxfToDocument and ReadFileToSections.
constexpr int kDxfRead = 0;         // the document was filled
constexpr int kDxfCannotOpen = -1;  // the file cannot be opened or measured
constexpr int kDxfCancelled = -3;   // the listener cancelled while the file was read
constexpr int kDxfBinary = -4;      // a binary DXF, which the reader does not read
constexpr int kDxfTooManyInserts = -5; // expanding the INSERTs would exceed the budget

class CDXFReader {
public:
    // Units of progress of a whole read: the file takes 6, every later stage 1.
    static constexpr int kProgressUnits = 12;
    static constexpr int kFileReadUnits = 6;

    // A reader that builds the document's elements with its own DXFDocumentConverter.
    CDXFReader();
    CDXFReader(const CDXFReader&) = delete;
    CDXFReader& operator=(const CDXFReader&) = delete;
    // A reader that has its entity records turned into elements by `converter`.
    explicit CDXFReader(DXFEntityConverter& converter);

    // Reads the file into the document (already created and named). On any result
    // but kDxfRead the document's drawing list is left as it was (elements built
    // before the failure stay owned by the document, unlisted). A null listener hears nothing;
    // a listener is asked about cancelling only while the file is read.
    int ReadDxfToDocument(std::wstring path, CACDocument& document, MKXProgressListener* listener);

    // Reads the file's known sections into `sections`, reporting (position in
    // bytes, file size, 0) at most once per 10,000 lines. On kDxfCancelled the
    // pairs read so far stay in `sections`.
    static int ReadFileToSections(const std::wstring& path, TDXFSections& sections, MKXProgressListener* listener);
    // Cuts a section's pairs into objects: a new object begins at every pair of group
    // code 0. Reports (pair, pairs, 0) every 10,000 pairs; the answer is ignored.
    static void SplitIntoObjects(TDXFGroups pairs, TDXFObjectList& objects, MKXProgressListener* listener);
    // The section number (DXFSection) of a name that begins with a known section
    // name; -1 for others.
    static int GetSectionIndex(const char* name);

    // Reads the LAYER, LTYPE, STYLE and DIMSTYLE records of the TABLES section's
    // objects (taken over) into `tables`; other tables are skipped.
    static void ReadTables(TDXFTables& tables, TDXFObjectList&& objects);
    // The table number of an object's type name: LAYER 0, LTYPE 1, STYLE 2, UCS 3,
    // VIEW 4, VPORT 5, APPID 6, BLOCK_RECORD 7 (a name that begins with one), and
    // DIMSTYLE 8 (the whole name); -1 for others.
    static int GetTableIndex(const char* name);
    // Gives every top-level element of the document the line type its name (or its
    // layer's) selects: name, dash pattern, scale, and the shape line-type name
    // for the shapes of "ltypeshp.shx".
    static void AssignLineTypes(CACDocument& document, const TDXFTables& tables, MKXProgressListener* listener);

    // Reads every BLOCK ... ENDBLK run of the BLOCKS section's objects (taken over)
    // into a block, its entities converted into the document, and appends it to
    // `blocks`. A BLOCK without ENDBLK ends before the section's last object.
    void ReadBlocks(std::vector<std::unique_ptr<CDXFBlock>>& blocks, TDXFObjectList&& objects,
        const TDXFTables& tables, CACDocument& document);
    // Expands the INSERT records into uses appended to the document's drawing
    // list, within the limits. kDxfTooManyInserts, with nothing created, when the
    // budget would be exceeded; kDxfRead otherwise.
    int ExpandInserts(const std::vector<CDXFInsert>& inserts, const std::vector<CDXFBlock*>& blocks,
        const TDXFTables& tables, CACDocument& document, MKXProgressListener* listener);

    TDXFExpansionLimits limits;
    // Where new block ids come from (RandomDxfBlockId unless replaced).
    DXFBlockIdSource blockIdSource;

private:
    DXFDocumentConverter m_ownConverter;
    DXFEntityConverter& m_converter;
};
