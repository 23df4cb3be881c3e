/*
 * Runs a DXF read in fixed stages: file to sections, tables, entities, blocks, INSERT expansion,
 * line types. Each section's pairs are cut into objects that are views into the sections' memory,
 * so the conversions must be over before that memory goes. Tables come first because entities and
 * blocks are converted against them, and the expansion needs both the entities' INSERTs and the
 * blocks. A failed file read returns before the document is touched; a failed expansion takes the
 * newly listed elements off again.
 */
#include "DXF/DXFReader.h"

#include <cstring>
#include <string_view>

#include "Addon/CKXDummyProgressListener.h"
#include "Addon/SplitProgressListener.h"
#include "Config/KXLogger.h"
#include "DXF/DXFEntities.h"
#include "DXF/DXFEntityConverter.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFBlock.h"
#include "Drawing/CACDocument.h"

namespace {

constexpr size_t kPairsPerReport = 10000;
constexpr size_t kElementsPerReport = 1000;

// A converter that answers null for every entity, for callers that want no elements made.
class NoElements : public DXFEntityConverter {
public:
    CACDocumentElement* Convert(int, const CDXFEntity&, const TDXFTables&, CACDocument&) override { return nullptr; }
};

// Cuts a section's pairs into objects.
TDXFObjectList Objects(const TDXFSections& sections, int section, MKXProgressListener* listener)
{
    TDXFObjectList objects;
    // The objects point into sections.pairs, so the sections have to outlive the list.
    CDXFReader::SplitIntoObjects(sections.pairs[section], objects, listener);
    return objects;
}

// Appends the created elements to the document's drawing list, reporting every
// 1,000 elements (the answer is ignored: the read can no longer be cancelled).
void AppendElements(CACDocument& document, const std::vector<CACDocumentElement*>& created,
    MKXProgressListener* listener)
{
    document.elements.reserve(document.elements.size() + created.size());
    for (size_t i = 0; i < created.size(); ++i) {
        if (listener != nullptr && i % kElementsPerReport == 0)
            listener->SetProgressValue(static_cast<double>(i), static_cast<double>(created.size()), 0.0);
        document.elements.push_back(created[i]);
    }
}

// One line per read for what the conversions left out or simplified.
void LogConversionCounts(const TDXFConversionCounts& counts)
{
    if (counts.rejected > 0)
        KX_LOG(true, "DXF: {0} entities left out for numbers that are not finite",
            static_cast<int64_t>(counts.rejected));
    if (counts.polygonSplines > 0)
        KX_LOG(true, "DXF: {0} spline edges drawn as their control polygon (not cubic, or knots that do not fit)",
            static_cast<int64_t>(counts.polygonSplines));
}

} // namespace

DXFEntityConverter& NoElementConverter()
{
    static NoElements converter;
    return converter;
}

CDXFReader::CDXFReader() : m_converter(m_ownConverter) {}

// Only a reference is kept: the converter must outlive the reader.
CDXFReader::CDXFReader(DXFEntityConverter& converter) : m_converter(converter) {}

int CDXFReader::ReadDxfToDocument(std::wstring path, CACDocument& document, MKXProgressListener* listener)
{
    // The splitter needs some listener to refer to. Without a caller's listener the stages get
    // null instead of the splitter, so no stage reports to this one.
    CKXDummyProgressListener unheard;
    SplitProgressListener split(listener != nullptr ? *listener : unheard, kProgressUnits, 0, kFileReadUnits);
    MKXProgressListener* stageListener = listener != nullptr ? &split : nullptr;

    // The converter may have served an earlier read; taking its counts here keeps them out of this
    // read's log.
    m_converter.TakeCounts();
    TDXFSections sections;
    if (const int result = ReadFileToSections(path, sections, stageListener); result != kDxfRead)
        return result;

    split.BeginNextStep();
    TDXFTables tables;
    ReadTables(tables, Objects(sections, DXFSection::Tables, stageListener));

    split.BeginNextStep();
    // Marks where this read's elements begin, so that a failed expansion can drop them and keep
    // what the document listed before.
    const size_t listedBefore = document.elements.size();
    CDXFEntities entities;
    // The entities' pairs and text are given back as the walk passes them: the
    // elements take their place.
    ConvertDxfEntities(entities, Objects(sections, DXFSection::Entities, stageListener), tables, document, m_converter,
        [&sections](const TDXFObject& next) { sections.ReleaseBefore(DXFSection::Entities, next.front()); });
    AppendElements(document, entities.TakeCreatedElements(), stageListener);

    split.BeginNextStep();
    std::vector<std::unique_ptr<CDXFBlock>> blocks;
    ReadBlocks(blocks, Objects(sections, DXFSection::Blocks, stageListener), tables, document);
    // The records keep copies of what they need: the file's memory is given back
    // before the uses and the line types add theirs.
    sections = TDXFSections();

    split.BeginNextStep();
    std::vector<CDXFBlock*> blockList;
    // Plain pointers for the expansion; the vector `blocks` keeps ownership until the end of the
    // read.
    for (const auto& block : blocks)
        blockList.push_back(block.get());
    if (ExpandInserts(entities.GetInserts(), blockList, tables, document, stageListener) != kDxfRead) {
        // The elements already appended are unlisted and the counts discarded, so the next read
        // does not log them.
        document.elements.resize(listedBefore);
        m_converter.TakeCounts();
        return kDxfTooManyInserts;
    }

    // Comes after the expansion, so the pass runs over the final drawing list.
    split.BeginNextStep();
    AssignLineTypes(document, tables, stageListener);
    LogConversionCounts(m_converter.TakeCounts());
    return kDxfRead;
}

namespace {

bool ValueStartsWith(const TDXFObject& object, std::string_view prefix)
{
    return !object.empty() && std::string_view(object.front().value).starts_with(prefix);
}

} // namespace

void CDXFReader::ReadBlocks(std::vector<std::unique_ptr<CDXFBlock>>& blocks, TDXFObjectList&& objects,
    const TDXFTables& tables, CACDocument& document)
{
    // Taken over so that the list of objects is freed on return, before the caller drops the
    // sections.
    const TDXFObjectList taken = std::move(objects);
    for (size_t i = 0; i + 1 < taken.size(); ++i) {
        if (!ValueStartsWith(taken[i], "BLOCK"))
            continue;
        // The search starts behind the BLOCK object and stops at the ENDBLK. For BLOCK, LINE,
        // CIRCLE, ENDBLK at 0 to 3, end becomes 3 and the block gets objects 0 to 2.
        size_t end = i + 1;
        while (end + 1 < taken.size() && !ValueStartsWith(taken[end], "ENDBLK"))
            ++end;
        TDXFObjectList blockObjects(taken.begin() + static_cast<std::ptrdiff_t>(i),
            taken.begin() + static_cast<std::ptrdiff_t>(end));
        blocks.push_back(std::make_unique<CDXFBlock>(std::move(blockObjects), tables, document, m_converter));
        // Continues behind the ENDBLK, so objects inside a block are not tried as starts of
        // another.
        i = end;
    }
}

int CDXFReader::ExpandInserts(const std::vector<CDXFInsert>& inserts, const std::vector<CDXFBlock*>& blocks,
    const TDXFTables& tables, CACDocument& document, MKXProgressListener* listener)
{
    DXFInsertExpansion expansion(blocks, tables, document, limits, blockIdSource);
    // The count has to come first: it creates nothing, so giving up here leaves no uses to undo,
    // and Expand relies on the number it found.
    if (!expansion.FitsBudget(inserts)) {
        KX_LOG(true, "DXF: the INSERTs would make more than {0} uses or {1} element references; the drawing is not read",
            static_cast<int64_t>(limits.maxUses), static_cast<int64_t>(limits.maxElementReferences));
        return kDxfTooManyInserts;
    }
    expansion.Expand(inserts, listener);
    return kDxfRead;
}

void CDXFReader::SplitIntoObjects(TDXFGroups pairs, TDXFObjectList& objects, MKXProgressListener* listener)
{
    // Counting the code 0 pairs first lets the list grow once. The extra place below is for pairs
    // standing before the first code 0, which form an object of their own.
    size_t starts = 0;
    for (const TDXFPair& pair : pairs)
        starts += pair.code == 0 ? 1 : 0;
    objects.reserve(objects.size() + starts + 1);
    size_t start = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (listener != nullptr && i % kPairsPerReport == 0)
            listener->SetProgressValue(static_cast<double>(i), static_cast<double>(pairs.size()), 0.0);
        // An object is closed when the next pair opens another. For the codes 0, 8, 0, 8 the cut
        // comes at i = 1, giving pairs 0 and 1; the rest is added after the loop. No object is
        // empty, so front() may be called on each.
        if (i + 1 < pairs.size() && pairs[i + 1].code == 0) {
            objects.push_back(pairs.subspan(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < pairs.size())
        objects.push_back(pairs.subspan(start));
}

int CDXFReader::GetSectionIndex(const char* name)
{
    // The order must match the DXFSection values, because the position found is used as the index
    // of the section's pairs and texts.
    static constexpr std::string_view kNames[DXFSection::Count] = {
        "HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE"};
    // Compares only the length of the known name, so text after it is ignored.
    for (int i = 0; i < DXFSection::Count; ++i)
        if (std::strncmp(name, kNames[i].data(), kNames[i].size()) == 0)
            return i;
    return -1;
}
