// The drawing import's document helpers: dropping a temporary element, a text's
// style name, and the host material that replaced a source material.
#include <gmock/gmock.h>

#include "CatalogueAttributes/ACAttributeCreator.h"
#include "CatalogueAttributes/DocumentElementHelpers.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACText.h"

using testing::ElementsAre;

namespace {

// Constructing a line with a document already enters it in ownedElements, and the document frees
// what is listed there. That is why the test neither adds nor deletes the lines.
TEST(RemoveDocumentElement, TakesTheLastEntryOutAndKeepsTheOrder)
{
    CACDocument document(L"drawing");
    auto* first = new CACLine(document);
    auto* second = new CACLine(document);
    auto* third = new CACLine(document);
    RemoveDocumentElement(document, second);
    EXPECT_THAT(document.ownedElements, ElementsAre(first, third));
}

// A reader's elements live in the document's element storage, not on the heap:
// removing one must end it there (AddressSanitizer reports a wrong free otherwise).
TEST(RemoveDocumentElement, EndsAnElementBuiltInTheDocumentsStorage)
{
    CACDocument document(L"drawing");
    auto* kept = document.NewElement<CACLine>();
    auto* dropped = document.NewElement<CACLine>();
    RemoveDocumentElement(document, dropped);
    EXPECT_THAT(document.ownedElements, ElementsAre(kept));
}

// An element missing from the document's list must be neither freed nor unlinked, since the other
// document still lists it and would free it a second time.
TEST(RemoveDocumentElement, AnElementOfAnotherDocumentIsLeftAlone)
{
    CACDocument document(L"drawing");
    CACDocument other(L"other");
    auto* mine = new CACLine(document);
    auto* foreign = new CACLine(other);
    RemoveDocumentElement(document, foreign);
    EXPECT_THAT(document.ownedElements, ElementsAre(mine));
    EXPECT_THAT(other.ownedElements, ElementsAre(foreign)) << "not deleted: its own document frees it";
}

TEST(RemoveDocumentElement, AnEmptyListAndANullElementChangeNothingHarmful)
{
    CACDocument empty(L"empty");
    RemoveDocumentElement(empty, nullptr);
    EXPECT_TRUE(empty.ownedElements.empty());
    CACDocument document(L"drawing");
    auto* line = new CACLine(document);
    // With a null entry in the list, removing nullptr has something to match: that entry goes and
    // the real line stays.
    document.ownedElements.push_back(nullptr);
    RemoveDocumentElement(document, nullptr);
    EXPECT_THAT(document.ownedElements, ElementsAre(line));
}

TEST(GetDocumentElementName, CopiesTheStyleNameOfTextsAndLeaders)
{
    CACDocument document(L"drawing");
    CACText text(document);
    // The constructor has listed the text, and the document would free a stack object at its end.
    // Taking the last entry is right as long as nothing else was added in between.
    document.ownedElements.pop_back(); // lives on the stack here
    EXPECT_EQ(GetDocumentElementName(text), "");
    auto* leader = new CACMultiLeader(document);
    leader->styleName = "Standard";
    EXPECT_EQ(GetDocumentElementName(*leader), "Standard");
}

TEST(LookupMappedIndex, AnswersTheReplacementOrTheIndexItself)
{
    ACAttributeCreator creator;
    const int16_t minusOne = -1;
    const int16_t five = 5;
    const int16_t six = 6;
    EXPECT_EQ(LookupMappedIndex(creator, five), 5) << "empty map";
    // The missing keys lie between existing ones. A search that settled for the next higher key
    // would answer 3 for 6 and 12 for -1, while an exact lookup returns both unchanged.
    creator.materialIndexMap = {{-2, 40}, {5, 12}, {7, 3}};
    EXPECT_EQ(LookupMappedIndex(creator, five), 12);
    EXPECT_EQ(LookupMappedIndex(creator, six), 6);
    EXPECT_EQ(LookupMappedIndex(creator, minusOne), -1);
}

} // namespace
