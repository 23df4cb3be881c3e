/*
 * Turns a list of raw DXF entities into drawing elements, in list order. ConvertDxfEntities drives
 * the loop, and EntityWalk looks up each entity's kind by name, reads it into a temporary record
 * and passes that to the converter, or sets it aside for INSERT. Elements and inserts go straight
 * into the caller's CDXFEntities, which the walk holds by reference. A POLYLINE takes the entities
 * after it too, so the handler, not the loop, decides where the walk goes on.
 */
#include "DXF/DXFEntities.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "DXF/DXFEntityConverter.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFArc.h"
#include "DXF/Records/CDXFBlock.h"
#include "DXF/Records/CDXFCircle.h"
#include "DXF/Records/CDXFDimension.h"
#include "DXF/Records/CDXFHatch.h"
#include "DXF/Records/CDXFLWPolyline.h"
#include "DXF/Records/CDXFLine.h"
#include "DXF/Records/CDXFMText.h"
#include "DXF/Records/CDXFMultileader.h"
#include "DXF/Records/CDXFPolyline.h"
#include "DXF/Records/CDXFSpline.h"
#include "DXF/Records/CDXFText.h"
#include "DXF/Records/CDXFViewPort.h"
#include "Drawing/CACText.h"
#include "Library/utils.h"

namespace {

constexpr size_t kEntitiesPerWalkReport = 1000;

struct KindRow {
    std::string_view name;
    int kind;
};

constexpr KindRow kKinds[] = {
    {"POLYLINE", 0}, {"ARC", 1}, {"CIRCLE", 2}, {"LINE", 3}, {"SPLINE", 4}, {"XLINE", 5}, {"RAY", 6},
    {"DIMENSION", 7}, {"ELLIPSE", 8}, {"INSERT", 9}, {"VERTEX", 10}, {"TEXT", 11}, {"3DSOLID", 12},
    {"ACAD_PROXY_ENTITY", 13}, {"ARCALIGNEDTEXT", 14}, {"ATTDEF", 15}, {"ATTRIB", 16}, {"BODY", 17},
    {"HATCH", 18}, {"IMAGE", 19}, {"LEADER", 20}, {"LWPOLYLINE", 21}, {"MLINE", 22}, {"MTEXT", 23},
    {"OLEFRAME", 24}, {"POINT", 25}, {"REGION", 26}, {"RTEXT", 27}, {"SEQEND", 28}, {"SHAPE", 29},
    {"SOLID", 30}, {"3DFACE", 31}, {"TOLERANCE", 32}, {"TRACE", 33}, {"VIEWPORT", 34}, {"WIPEOUT", 35},
    {"MULTILEADER", 36}, {"LTYPE", 36},
};

// An entity's name is the value of its first pair. An empty entity gives "", which
// EntityKindFromName answers with Unknown, so callers need no check of their own.
const char* EntityName(const TDXFObject& entity)
{
    return entity.empty() ? "" : entity.front().value;
}

// Entities of kinds that build nothing are named on standard output.
void Report(const char* name)
{
    std::fputs(name, stdout);
    std::fputc('\n', stdout);
}

bool IsPlotted(const TDXFTables& tables, const std::wstring& layerName)
{
    const TDXFLayer* layer = tables.FindLayer(layerName);
    return layer == nullptr || layer->IsPlottable();
}

// The position of the SEQEND that ends the POLYLINE run starting at `start`; the
// list's size when there is none.
size_t RunEnd(const TDXFObjectList& entities, size_t start)
{
    // Without a SEQEND the run reaches the end of the list, so the POLYLINE takes every entity
    // left and the walk stops after it.
    for (size_t i = start + 1; i < entities.size(); ++i)
        if (std::strcmp(EntityName(entities[i]), "SEQEND") == 0)
            return i;
    return entities.size();
}

// Narrows a list position to the 32-bit row of a parsed position. Anything above 2147483647 stays
// at that value rather than wrapping to a negative row.
int32_t SaturatedRow(size_t position)
{
    return position > 2147483647u ? 2147483647 : static_cast<int32_t>(position);
}

bool IsTextKind(int kind)
{
    return kind == DXFKind::Text || kind == DXFKind::MText || kind == DXFKind::Multileader;
}

// The entities whose kind is INSERT (no other kind's name begins with it).
size_t CountInserts(const TDXFObjectList& entities)
{
    // An upper bound for the reserve: inserts on unplotted layers are counted here but dropped
    // later by Collect.
    size_t count = 0;
    for (const TDXFObject& entity : entities)
        count += std::strncmp(EntityName(entity), "INSERT", 6) == 0 ? 1 : 0;
    return count;
}

} // namespace

void CDXFEntities::Clear()
{
    // Only the pointers are dropped; the elements stay with the document that owns them.
    m_createdElements.clear();
    m_inserts.clear();
}

int EntityKindFromName(const char* name)
{
    const std::string_view text(name);
    // The loop reads text[0], so an empty name has to leave here.
    if (text.empty())
        return DXFKind::Unknown;
    const KindRow* best = nullptr;
    for (const KindRow& row : kKinds) {
        // Every entity is looked up: the first character rules out most rows at once.
        if (row.name[0] != text[0] || !text.starts_with(row.name))
            continue;
        // The longest match wins, so the order of the rows does not matter: for "ARCALIGNEDTEXT"
        // the ARC row matches first with 3 characters, then the 14-character row replaces it.
        if (best == nullptr || row.name.size() > best->name.size())
            best = &row;
    }
    return best != nullptr ? best->kind : DXFKind::Unknown;
}

namespace {

// One walk over one entity list.
class EntityWalk {
public:
    EntityWalk(std::vector<CACDocumentElement*>& created, std::vector<CDXFInsert>& inserts,
        const TDXFTables& tables, CACDocument& document, DXFEntityConverter& converter)
        : m_created(created), m_inserts(inserts), m_tables(tables), m_document(document), m_converter(converter)
    {
    }

    // Handles the entity at `position`; answers the position of the last entity it took.
    size_t Handle(const TDXFObjectList& entities, size_t position)
    {
        const TDXFObject& entity = entities[position];
        const int kind = EntityKindFromName(EntityName(entity));
        switch (kind) {
        case DXFKind::Polyline: {
            // The record sees the POLYLINE and what follows it, but not the SEQEND. With the
            // POLYLINE at 4 and the SEQEND at 8 it gets entities 4 to 7, and answering 8 makes the
            // loop go on at 9.
            const size_t end = RunEnd(entities, position);
            const CDXFPolyline record(std::span<const TDXFObject>(entities).subspan(position, end - position));
            Emit(kind, record, SaturatedRow(end));
            return end;
        }
        case DXFKind::Arc: Emit(kind, CDXFArc(entity)); break;
        case DXFKind::Circle: Emit(kind, CDXFCircle(entity)); break;
        case DXFKind::Line: Emit(kind, CDXFLine(entity)); break;
        case DXFKind::Spline: Emit(kind, CDXFSpline(entity)); break;
        case DXFKind::Dimension: Emit(kind, CDXFDimension(entity)); break;
        // Both kinds are read by the same record class; the kind passed along is what lets the
        // converter tell them apart.
        case DXFKind::Leader:
        case DXFKind::LWPolyline: Emit(kind, CDXFLWPolyline(entity)); break;
        case DXFKind::Multileader: Emit(kind, CDXFMultileader(entity)); break;
        case DXFKind::Text: EmitText(kind, CDXFText(entity)); break;
        case DXFKind::MText: EmitText(kind, CDXFMText(entity)); break;
        case DXFKind::Insert: Collect(CDXFInsert(entity)); break;
        case DXFKind::ViewPort: {
            const CDXFViewPort discarded(entity);
            break;
        }
        case DXFKind::Hatch: EmitUnchecked(kind, CDXFHatch(entity)); break;
        // Besides unknown names, a VERTEX or SEQEND met outside a POLYLINE run ends up here.
        default: Report(EntityName(entity)); break;
        }
        return position;
    }

private:
    // Builds the element of a record whose layer is plotted, placed at its file row.
    void Emit(int kind, const CDXFEntity& record, int32_t row)
    {
        if (IsPlotted(m_tables, record.layerName))
            Build(kind, record, row);
    }
    void Emit(int kind, const CDXFEntity& record) { Emit(kind, record, record.lineNumber); }
    // Hatches are built whatever their layer's plot flag.
    void EmitUnchecked(int kind, const CDXFEntity& record) { Build(kind, record, record.lineNumber); }

    void Build(int kind, const CDXFEntity& record, int32_t row)
    {
        // The record lives only until Handle is done with this entity, so a converter must copy
        // whatever its element keeps.
        CACDocumentElement* element = m_converter.Convert(kind, record, m_tables, m_document);
        if (element == nullptr)
            return;
        element->SetParsedPosition(row, 1);
        // Trimming comes after the conversion, on the element's final text. The cast covers
        // converters that answer a text kind with some other element.
        if (IsTextKind(kind))
            if (auto* text = dynamic_cast<CACText*>(element))
                text->text = CUtils::Trim(text->text, L" \r\n\t");
        m_created.push_back(element);
    }

    template <typename Record>
    void EmitText(int kind, const Record& record)
    {
        // Tests the text as read, before any trimming, so a text of blanks alone still goes to the
        // converter.
        if (!record.text.empty())
            Emit(kind, record);
    }

    void Collect(CDXFInsert&& record)
    {
        if (IsPlotted(m_tables, record.layerName))
            m_inserts.push_back(std::move(record));
    }

    std::vector<CACDocumentElement*>& m_created;
    std::vector<CDXFInsert>& m_inserts;
    const TDXFTables& m_tables;
    CACDocument& m_document;
    DXFEntityConverter& m_converter;
};

} // namespace

CDXFEntities& ConvertDxfEntities(CDXFEntities& result, TDXFObjectList&& entities, const TDXFTables& tables,
    CACDocument& document, DXFEntityConverter& converter, const DXFWalkedUpTo& walkedUpTo)
{
    result.Clear();
    // The walk works on this local list, which must outlive it because POLYLINE records are given
    // a span into it. It is freed on return, so a callback must not keep the reference it is
    // given.
    const TDXFObjectList taken = std::move(entities);
    // INSERT records are kept: room for all of them at once rather than a list
    // grown (and moved) a few times over.
    result.m_inserts.reserve(CountInserts(taken));
    EntityWalk walk(result.m_createdElements, result.m_inserts, tables, document, converter);
    size_t nextReport = kEntitiesPerWalkReport;
    for (size_t i = 0; i < taken.size(); ++i) {
        // Tested with >= because a POLYLINE run can jump past the mark: a run from 998 to 1039
        // brings i to 1040, which is reported, and the next report is due from 2040.
        if (walkedUpTo && i >= nextReport) {
            walkedUpTo(taken[i]);
            nextReport = i + kEntitiesPerWalkReport;
        }
        // Handle answers the last position it took; the loop's ++i then steps to the next entity.
        i = walk.Handle(taken, i);
    }
    return result;
}

CDXFBlock* FindBlockByName(const std::vector<CDXFBlock*>& blocks, const std::wstring& name)
{
    // Null entries are skipped in the search, but the fallback below may itself be null when the
    // first entry is, so callers must check the result even for a list that is not empty.
    for (CDXFBlock* block : blocks)
        if (block != nullptr && block->name == name)
            return block;
    return blocks.empty() ? nullptr : blocks.front();
}
