#pragma once
// A converter for the entity walk's tests: it records every record it is handed
// and builds a real element for it (a text for the text kinds, a line otherwise),
// except for the kinds it is told to decline.
#include <set>
#include <string>
#include <vector>

#include "DXF/DXFEntityConverter.h"
#include "DXF/Records/CDXFEntity.h"
#include "DXF/Records/CDXFMText.h"
#include "DXF/Records/CDXFMultileader.h"
#include "DXF/Records/CDXFText.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACText.h"

namespace korvex::test {

class RecordingConverter : public DXFEntityConverter {
public:
    struct Call {
        int kind;
        std::wstring layerName;
        std::wstring lineTypeName;
        int32_t lineNumber;
        double x;
    };

    CACDocumentElement* Convert(int kind, const CDXFEntity& record, const TDXFTables&, CACDocument& document) override
    {
        calls.push_back({kind, record.layerName, record.lineTypeName, record.lineNumber, record.x});
        if (declined.count(kind) != 0)
            return nullptr;
        CACDocumentElement* element = nullptr;
        if (const std::wstring* text = TextOf(record)) {
            auto* built = new CACText(document);
            built->text = *text;
            element = built;
        } else {
            element = new CACLine(document);
        }
        element->layerName = record.layerName;
        element->lineTypeName = record.lineTypeName;
        element->lineTypeScale = record.lineTypeScale;
        return element;
    }

    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const Call& call : calls)
            kinds.push_back(call.kind);
        return kinds;
    }

    std::vector<Call> calls;
    std::set<int> declined;

private:
    static const std::wstring* TextOf(const CDXFEntity& record)
    {
        if (const auto* text = dynamic_cast<const CDXFText*>(&record))
            return &text->text;
        if (const auto* text = dynamic_cast<const CDXFMText*>(&record))
            return &text->text;
        if (const auto* leader = dynamic_cast<const CDXFMultileader*>(&record))
            return &leader->text;
        return nullptr;
    }
};

} // namespace korvex::test
