#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "Drawing/CACBlock.h"
#include "Drawing/CACCircle.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACGroup.h"
#include "Drawing/CACGroupEnd.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACPolyline.h"
#include "Drawing/CACText.h"
#include "Drawing/CACUse.h"

namespace {

TEST(CACDocument, StartsEmptyWithRoomForElements)
{
    CACDocument document(L"plan.svg");
    EXPECT_EQ(L"plan.svg", document.name);
    EXPECT_GE(document.ownedElements.capacity(), CACDocument::kInitialElementCapacity);
    EXPECT_TRUE(document.elements.empty());
    EXPECT_EQ(0.0, document.originX);
    EXPECT_EQ(0.0, document.originY);
    EXPECT_EQ(1.0, document.unitsScale);
    EXPECT_EQ(nullptr, document.xmlDocument);
}

TEST(CACDocument, ElementsRegisterThemselvesInConstructionOrder)
{
    CACDocument document(L"d");
    auto* group = new CACGroup(document);
    auto* line = new CACLine(document);
    auto* end = new CACGroupEnd(document);
    auto* block = new CACBlock(document, false);
    auto* circle = new CACCircle(document);
    EXPECT_EQ((std::vector<CACDocumentElement*>{group, line, end, block, circle}), document.ownedElements);

    // A group in the drawing list is a start marker and a later end marker; a block
    // keeps its own list, and the block map refers to it by id.
    document.elements = {group, line, end};
    block->id = "symbol";
    block->blockElements.push_back(circle);
    document.blocks[block->id] = block;
    EXPECT_EQ(&document, &circle->document);
    EXPECT_EQ(document.blocks.at("symbol")->blockElements.front(), circle);
}

TEST(CACDocument, SharedNamesKeepOneCopyOfEachTextAndReadAsTheirText)
{
    CACSharedName kept;
    {
        CACDocument document(L"d");
        auto* first = new CACLine(document);
        auto* second = new CACLine(document);
        auto* other = new CACLine(document);
        first->lineTypeName = document.ShareName(L"Continuous");
        other->lineTypeName = document.ShareName(L"DASHED");
        second->lineTypeName = document.ShareName(L"Continuous");
        EXPECT_TRUE(first->lineTypeName.SharesTextWith(second->lineTypeName));
        EXPECT_FALSE(first->lineTypeName.SharesTextWith(other->lineTypeName));
        const std::wstring& read = second->lineTypeName;
        EXPECT_EQ(L"Continuous", read);
        EXPECT_EQ(L"DASHED", other->lineTypeName);
        EXPECT_TRUE(document.ShareName(L"").empty());

        // A text assigned directly is a copy of the element's own, equal to the shared one.
        second->lineTypeName = std::wstring(L"Continuous");
        EXPECT_EQ(first->lineTypeName, second->lineTypeName);
        second->lineTypeName = L"HIDDEN";
        EXPECT_EQ(L"HIDDEN", second->lineTypeName);
        EXPECT_EQ(L"Continuous", first->lineTypeName);
        second->lineTypeName = L"";
        EXPECT_TRUE(second->lineTypeName.empty());
        EXPECT_STREQ(L"", second->lineTypeName.c_str());
        kept = first->lineTypeName;
    }
    // A name kept beyond its document still holds its text.
    EXPECT_EQ(L"Continuous", kept);
}

// Run under AddressSanitizer: elements in no list, blocks that were told to own
// their elements (whose elements belong to the document all the same), patterns,
// transformations, line types and draw attributes are freed once each.
TEST(CACDocument, FreesEveryElementItOwnsOnce)
{
    auto document = std::make_unique<CACDocument>(L"d");
    auto* listed = new CACPolyline(*document);
    listed->points = {{0, 0, 0}, {1, 1, 0}};
    listed->SetTranformation(new TACTransformation);
    listed->drawAttributes = std::make_unique<TACDrawAttributes>();
    listed->lineTypeDef = std::make_unique<TACLineTypeDef>();
    document->elements.push_back(listed);

    new CACText(*document); // in no list at all
    auto* owning = new CACBlock(*document, true);
    owning->blockElements.push_back(new CACLine(*document));
    owning->blockPatterns.push_back(std::make_unique<TACPattern>());
    auto* hatch = new CACHatch(*document);
    hatch->boundary = new CACPath(*document);
    document->patterns.push_back(std::make_unique<TACPattern>());
    listed->SetPattern(document->patterns.back().get());

    EXPECT_EQ(6u, document->ownedElements.size());
    document.reset();
}

// An element that counts its destructions.
class CountedElement : public CACDocumentElement {
public:
    CountedElement(CACDocument& document, int& destroyed) : CACDocumentElement(document), m_destroyed(destroyed) {}
    ~CountedElement() override { ++m_destroyed; }
    char payload[200] = {};

private:
    int& m_destroyed;
};

// Elements made in the document's storage, beside ones made on the heap, are
// owned alike and destroyed once each (run under AddressSanitizer: the heap ones
// and what the stored ones hold are freed too); enough of them to fill blocks
// that are mapped on their own.
TEST(CACDocument, StoredElementsAreOwnedAndDestroyedOnce)
{
    constexpr int kStored = 30000;
    int destroyed = 0;
    auto document = std::make_unique<CACDocument>(L"d");
    auto* first = document->NewElement<CountedElement>(destroyed);
    auto* heap = new CountedElement(*document, destroyed);
    for (int i = 1; i < kStored; ++i) {
        auto* stored = document->NewElement<CountedElement>(destroyed);
        stored->layerName = std::wstring(40, L'x'); // held on the heap
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(stored) % alignof(CountedElement));
    }
    auto* block = document->NewElement<CACBlock>(true);
    block->blockElements.push_back(heap);
    block->SetTranformation(new TACTransformation);

    ASSERT_EQ(static_cast<size_t>(kStored + 2), document->ownedElements.size());
    EXPECT_EQ(first, document->ownedElements.front());
    EXPECT_EQ(heap, document->ownedElements[1]);
    EXPECT_EQ(block, document->ownedElements.back());
    EXPECT_TRUE(block->ownsElements);
    document.reset();
    EXPECT_EQ(kStored + 1, destroyed);
}

TEST(CACDocumentElement, StartsUnsetAndKeepsWhatIsSet)
{
    CACDocument document(L"d");
    CACLine& line = *new CACLine(document);
    EXPECT_EQ(nullptr, line.GetTranformation());
    EXPECT_EQ(-1, line.GetParsedPositionRow());
    EXPECT_EQ(0, line.GetParsedPositionColumn());
    EXPECT_EQ(-1, line.GetColor());
    EXPECT_FALSE(line.IsColorSet());
    EXPECT_EQ(-1.0, line.lineTypeSize);
    EXPECT_EQ(-1.0, line.lineTypeScale);
    EXPECT_EQ(nullptr, line.drawAttributes);
    EXPECT_EQ(nullptr, line.GetPattern());
    EXPECT_EQ(nullptr, line.GetParsedXMLNode());

    line.SetColor(0x00FF00);
    line.SetParsedPosition(12, 4);
    EXPECT_EQ(0x00FF00, line.GetColor());
    EXPECT_TRUE(line.IsColorSet());
    EXPECT_EQ(12, line.GetParsedPositionRow());
    EXPECT_EQ(4, line.GetParsedPositionColumn());

    // A text counts as having its colour set, to none.
    CACText& text = *new CACMultiLeader(document);
    EXPECT_TRUE(text.IsColorSet());
    EXPECT_EQ(-1, text.GetColor());
    EXPECT_EQ(7, text.anchor);
    EXPECT_EQ(0x01000000u, text.styleFlags);
    EXPECT_EQ(1, text.styleValue);
}

TEST(CACDocumentElement, SettingATransformationReplacesAndFreesTheOldOne)
{
    CACDocument document(L"d");
    CACLine& line = *new CACLine(document);
    line.SetTranformation(new TACTransformation{2, 0, 0, 2, 0, 0});
    auto* second = new TACTransformation{1, 0, 0, 1, 5, 5};
    line.SetTranformation(second);
    EXPECT_EQ(second, line.GetTranformation());
    line.SetTranformation(nullptr);
    EXPECT_EQ(nullptr, line.GetTranformation());
}

TEST(CACDocumentElement, ReadsIntegerAttributes)
{
    CACDocument document(L"d");
    CACLine& line = *new CACLine(document);
    line.attributes = {{"a", "12abc"}, {"b", "  -7"}, {"c", "abc"}, {"d", ""}, {"e", "4294967297"},
        {"f", "99999999999999999999"}, {"g", "+3"}};
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"a", 12},
        {"b", -7},
        {"c", 5},
        {"d", 5},
        {"e", 1}, // cut to 32 bits
        {"f", 5}, // beyond 64 bits
        {"g", 3},
        {"missing", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, line.GetIntAttribute(c.name, 5));
    }
    EXPECT_EQ("12abc", line.GetAttribute("a"));
    EXPECT_EQ("", line.GetAttribute("missing"));
}

TEST(CACUse, ItsOwnTransformationTakesPrecedence)
{
    CACDocument document(L"d");
    CACUse& use = *new CACUse(document);
    EXPECT_EQ(nullptr, use.GetTranformation());

    auto* base = new TACTransformation{1, 0, 0, 1, 3, 4};
    use.CACDocumentElement::SetTranformation(base);
    EXPECT_EQ(base, use.GetTranformation()) << "without its own, a use reports the element's";

    auto* own = new TACTransformation{0, 1, -1, 0, 0, 0};
    CACDocumentElement& element = use;
    element.SetTranformation(own);
    EXPECT_EQ(own, use.GetTranformation());
    EXPECT_EQ(base, use.CACDocumentElement::GetTranformation());
}

TEST(CACUse, AKeptCopyAndAHandedOverTransformationReplaceEachOther)
{
    CACDocument document(L"d");
    CACUse& use = *new CACUse(document);
    auto* base = new TACTransformation{1, 0, 0, 1, 3, 4};
    use.CACDocumentElement::SetTranformation(base);

    const TACTransformation placement{0, 1, -1, 0, 7, 8};
    use.SetTranformation(placement);
    ASSERT_NE(nullptr, use.GetTranformation());
    EXPECT_NE(&placement, use.GetTranformation()) << "a copy is kept";
    EXPECT_EQ(7.0, use.GetTranformation()->tx);
    EXPECT_EQ(-1.0, use.GetTranformation()->m01);
    EXPECT_EQ(base, use.CACDocumentElement::GetTranformation());
    // Changed through the pointer handed out, as a handed-over one can be.
    use.GetTranformation()->ty = 9;
    EXPECT_EQ(9.0, use.GetTranformation()->ty);

    // A handed-over one replaces the copy, and a copy frees a handed-over one
    // (the leak checker sees it freed).
    auto* own = new TACTransformation{2, 0, 0, 2, 0, 0};
    use.SetTranformation(own);
    EXPECT_EQ(own, use.GetTranformation());
    use.SetTranformation(TACTransformation{});
    EXPECT_EQ(1.0, use.GetTranformation()->m00);
    EXPECT_NE(base, use.GetTranformation());
    use.SetTranformation(nullptr);
    EXPECT_EQ(base, use.GetTranformation()) << "without its own, the element's again";
}

} // namespace
