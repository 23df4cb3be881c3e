#include "DXF/DXFReader.h"

#include <cstring>
#include <string_view>

#include "Addon/CKXDummyProgressListener.h"
#include "Addon/SplitProgressListener.h"
#include "DXF/DXFEntities.h"
#include "DXF/DXFEntityConverter.h"
#include "DXF/DXFTables.h"
#include "Drawing/CACDocument.h"

namespace {

constexpr size_t kPairsPerReport = 10000;
constexpr size_t kElementsPerReport = 1000;

class NoElements : public DXFEntityConverter {
public:
    CACDocumentElement* Convert(int, const CDXFEntity&, const TDXFTables&, CACDocument&) override { return nullptr; }
};

// Cuts a section's pairs into objects.
TDXFObjectList Objects(const TDXFSections& sections, int section, MKXProgressListener* listener)
{
    TDXFObjectList objects;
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

} // namespace

DXFEntityConverter& NoElementConverter()
{
    static NoElements converter;
    return converter;
}

CDXFReader::CDXFReader() : m_converter(NoElementConverter()) {}

CDXFReader::CDXFReader(DXFEntityConverter& converter) : m_converter(converter) {}

int CDXFReader::ReadDxfToDocument(std::wstring path, CACDocument& document, MKXProgressListener* listener)
{
    CKXDummyProgressListener unheard;
    SplitProgressListener split(listener != nullptr ? *listener : unheard, kProgressUnits, 0, kFileReadUnits);
    MKXProgressListener* stageListener = listener != nullptr ? &split : nullptr;

    TDXFSections sections;
    if (const int result = ReadFileToSections(path, sections, stageListener); result != kDxfRead)
        return result;

    split.BeginNextStep();
    TDXFTables tables;
    ReadTables(tables, Objects(sections, DXFSection::Tables, stageListener));

    split.BeginNextStep();
    CDXFEntities entities;
    ConvertDxfEntities(entities, Objects(sections, DXFSection::Entities, stageListener), tables, document, m_converter);
    AppendElements(document, entities.GetCreatedElements(), stageListener);

    // Blocks and their INSERT expansion keep their units of the progress.
    split.BeginNextStep();
    split.BeginNextStep();

    split.BeginNextStep();
    AssignLineTypes(document, tables, stageListener);
    return kDxfRead;
}

void CDXFReader::SplitIntoObjects(TDXFGroups pairs, TDXFObjectList& objects, MKXProgressListener* listener)
{
    size_t starts = 0;
    for (const TDXFPair& pair : pairs)
        starts += pair.code == 0 ? 1 : 0;
    objects.reserve(objects.size() + starts + 1);
    size_t start = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (listener != nullptr && i % kPairsPerReport == 0)
            listener->SetProgressValue(static_cast<double>(i), static_cast<double>(pairs.size()), 0.0);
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
    static constexpr std::string_view kNames[DXFSection::Count] = {
        "HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE"};
    for (int i = 0; i < DXFSection::Count; ++i)
        if (std::strncmp(name, kNames[i].data(), kNames[i].size()) == 0)
            return i;
    return -1;
}
