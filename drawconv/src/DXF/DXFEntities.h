#pragma once
// The entity stage of the DXF reader: ConvertDxfEntities walks the entities of the
// ENTITIES section (or of a block) in order, reads each into its record, and hands
// every record whose layer is plotted to the converter (HATCHes whatever their
// layer); INSERT records are collected for the block expansion, VIEWPORTs
// discarded, and every other entity is reported by name on standard output.
//
// A layer is plotted when its record's plot flag is above 0; a layer that has no
// record follows the first layer record, and with no layer records at all every
// entity passes.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DXF/DXFSections.h"
#include "DXF/Records/CDXFInsert.h"

class CACDocument;
class CACDocumentElement;
class CDXFBlock;
class DXFEntityConverter;
struct TDXFTables;

// Entity kinds by name (EntityKindFromName).
namespace DXFKind {
constexpr int Polyline = 0;
constexpr int Arc = 1;
constexpr int Circle = 2;
constexpr int Line = 3;
constexpr int Spline = 4;
constexpr int Dimension = 7;
constexpr int Insert = 9;
constexpr int Vertex = 10;
constexpr int Text = 11;
constexpr int ArcAlignedText = 14;
constexpr int Hatch = 18;
constexpr int Leader = 20;
constexpr int LWPolyline = 21;
constexpr int MText = 23;
constexpr int Seqend = 28;
constexpr int ViewPort = 34;
constexpr int Multileader = 36;
constexpr int Unknown = -1;
} // namespace DXFKind

// Told of the entity a walk has come to (see ConvertDxfEntities).
using DXFWalkedUpTo = std::function<void(const TDXFObject& next)>;

// What the walk gives: the elements it had built (in file order; the document
// owns them) and the INSERT records of plotted layers.
class CDXFEntities {
public:
    void Clear();
    const std::vector<CACDocumentElement*>& GetCreatedElements() const { return m_createdElements; }
    // The created elements, handed over: the list is left empty.
    std::vector<CACDocumentElement*> TakeCreatedElements() { return std::exchange(m_createdElements, {}); }
    const std::vector<CDXFInsert>& GetInserts() const { return m_inserts; }

protected:
    friend CDXFEntities& ConvertDxfEntities(CDXFEntities&, TDXFObjectList&&, const TDXFTables&, CACDocument&,
        DXFEntityConverter&, const DXFWalkedUpTo&);
    std::vector<CACDocumentElement*> m_createdElements;
    std::vector<CDXFInsert> m_inserts;
};

// The kind of the row whose name the entity name begins with, the longest such
// row winning (so "ARCALIGNEDTEXT" is never an ARC, and "LINE  " or "LINEX" is a
// LINE); -1 when none does.
int EntityKindFromName(const char* name);

// Empties `result`, walks the entities (taken over and released) and returns
// `result`. `walkedUpTo`, when given, is told every 1,000 entities of the entity
// the walk comes to: it is done with every entity before that one.
CDXFEntities& ConvertDxfEntities(CDXFEntities& result, TDXFObjectList&& entities, const TDXFTables& tables,
    CACDocument& document, DXFEntityConverter& converter, const DXFWalkedUpTo& walkedUpTo = {});

// The first block of that exact name, else the first block; null for no blocks.
CDXFBlock* FindBlockByName(const std::vector<CDXFBlock*>& blocks, const std::wstring& name);
