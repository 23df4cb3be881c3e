/*
 * Builds small DXF files from group pairs, reads them with CDXFReader and checks what their blocks
 * and INSERTs become in the document. Entities go into Block, blocks and entities go into File,
 * and the fixture's Read writes the text to a temporary file and reads it back. An INSERT that is
 * drawn becomes a CACUse whose href is a key of document.blocks, so Uses and BlockOf lead from the
 * drawing to the elements of a block. Limits and the id source are set on the fixture's reader
 * before the Read they are meant for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "DXF/DXFReader.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACUse.h"
#include "support/DxfGroups.h"
#include "support/TempDir.h"

namespace {

using korvex::test::Concat;
using korvex::test::DxfPairs;
using korvex::test::DxfText;
using korvex::test::InSection;
using korvex::test::TempDir;
using korvex::test::WidePath;
using korvex::test::WriteFile;

// The entities must stand between the BLOCK header and ENDBLK, as that is what makes them part of
// the block. std::to_string writes six decimals, so finer coordinates would be lost.
DxfPairs Block(const std::string& name, const DxfPairs& entities, double baseX = 0.0, double baseY = 0.0)
{
    DxfPairs block{{0, "BLOCK"}, {8, "0"}, {2, name}, {10, std::to_string(baseX)}, {20, std::to_string(baseY)}};
    block.insert(block.end(), entities.begin(), entities.end());
    block.push_back({0, "ENDBLK"});
    return block;
}

// An empty string leaves its group out of the file, so the reader's own default applies. Rotation
// and scales are strings so that a test can also write "inf" or "nan".
struct InsertSpec {
    std::string block;
    double x = 0.0, y = 0.0;
    std::string rotation = "";
    std::string xScale = "", yScale = "", zScale = "";
    std::string color = "";
    std::string layer = "0";
};

DxfPairs Insert(const InsertSpec& spec)
{
    DxfPairs insert{{0, "INSERT"}, {8, spec.layer}, {2, spec.block}, {10, std::to_string(spec.x)},
        {20, std::to_string(spec.y)}};
    if (!spec.rotation.empty())
        insert.push_back({50, spec.rotation});
    if (!spec.xScale.empty())
        insert.push_back({41, spec.xScale});
    if (!spec.yScale.empty())
        insert.push_back({42, spec.yScale});
    if (!spec.zScale.empty())
        insert.push_back({43, spec.zScale});
    if (!spec.color.empty())
        insert.push_back({62, spec.color});
    return insert;
}

// Without a colour, group 62 is left out and the line can take its colour from the INSERT that
// draws it.
DxfPairs LineEntity(double x1, double y1, double x2, double y2, const std::string& color = "")
{
    DxfPairs line{{0, "LINE"}, {8, "0"}, {10, std::to_string(x1)}, {20, std::to_string(y1)},
        {11, std::to_string(x2)}, {21, std::to_string(y2)}};
    if (!color.empty())
        line.push_back({62, color});
    return line;
}

// The layers keep their order in the table. A negative colour number marks a layer that is
// switched off.
DxfPairs Layers(const std::vector<std::pair<std::string, int>>& layers)
{
    DxfPairs pairs{{0, "TABLE"}, {2, "LAYER"}};
    for (const auto& [name, color] : layers)
        pairs.insert(pairs.end(), {{0, "LAYER"}, {2, name}, {62, std::to_string(color)}});
    pairs.push_back({0, "ENDTAB"});
    return pairs;
}

// An empty list leaves out the whole section, which is how a test gets a file without blocks.
// ENTITIES is written even when it has nothing in it, and the sections follow the usual DXF order:
// tables, blocks, entities.
std::string File(const DxfPairs& blocks, const DxfPairs& entities, const DxfPairs& tables = {})
{
    DxfPairs all;
    if (!tables.empty())
        all = Concat({all, InSection("TABLES", tables)});
    if (!blocks.empty())
        all = Concat({all, InSection("BLOCKS", blocks)});
    all = Concat({all, InSection("ENTITIES", entities), {{0, "EOF"}}});
    return DxfText(all);
}

// Keeps the order of document.elements, so the tests can rely on an index: a nested use stands
// before the use that contains it.
std::vector<CACUse*> Uses(const CACDocument& document)
{
    std::vector<CACUse*> uses;
    for (CACDocumentElement* element : document.elements)
        if (auto* use = dynamic_cast<CACUse*>(element))
            uses.push_back(use);
    return uses;
}

// at() throws for an href that has no entry, so a use that leads nowhere fails the test.
const CACBlock& BlockOf(const CACDocument& document, const CACUse& use)
{
    return *document.blocks.at(use.href);
}

// GoogleTest makes a new fixture for each test, so limits or an id source set on m_reader hold for
// the later reads of the same test but do not reach the next one.
class DXFBlocksTest : public testing::Test {
protected:
    int Read(const std::string& text, CACDocument& document)
    {
        WriteFile(m_dir / "blocks.dxf", text);
        return m_reader.ReadDxfToDocument(WidePath(m_dir / "blocks.dxf"), document, nullptr);
    }

    // Gives true without searching when console logging is reported as off, so the expectations on
    // log texts count only while it is on.
    static bool Logged(const std::wstring& text)
    {
        return !CKXLogger::IsLogToConsoleEnabled(true) || CKXLogger::GetConsoleText().find(text) != std::wstring::npos;
    }

    TempDir m_dir{"korvex-dxf-blocks"};
    CDXFReader m_reader;
};

// A point in block coordinates and the place where the use's transformation must put it in the
// drawing.
struct TransformCase {
    InsertSpec insert;
    double baseX, baseY;
    double pointX, pointY; // a block point
    double mappedX, mappedY;
};

TEST_F(DXFBlocksTest, InsertTransformations)
{
    // The order is base point off, scale, rotate, move. In the first case (1, 0) scales to (2, 0),
    // turns by 90 degrees to (0, 2) and moves by (10, 5) to (10, 7). In the last, (2, 0) less the
    // base (1, 0) is (1, 0), which becomes (2, 0), then (0, 2), then (10, 2).
    const std::vector<TransformCase> cases = {
        {{"A", 10, 5, "90", "2", "2"}, 0, 0, 1, 0, 10, 7},
        {{"A", 0, 0}, 0, 0, 3, 4, 3, 4},
        {{"A", 0, 0, "", "", "", "3"}, 0, 0, 3, 4, 3, 4}, // only z scaled: x and y keep 1.0
        {{"A", 0, 0, "", "2", "3"}, 0, 0, 1, 1, 2, 3},
        {{"A", 5, 0, "180"}, 0, 0, 1, 0, 4, 0},
        // The base point is the block's origin.
        {{"A", 10, 0}, 1, 1, 1, 1, 10, 0},
        {{"A", 10, 0, "90", "2", "2"}, 1, 0, 2, 0, 10, 2},
    };
    for (const TransformCase& c : cases) {
        CACDocument document(L"d");
        ASSERT_EQ(kDxfRead, Read(File(Block("A", LineEntity(0, 0, 1, 1), c.baseX, c.baseY), Insert(c.insert)), document));
        const std::vector<CACUse*> uses = Uses(document);
        ASSERT_EQ(1u, uses.size());
        const TACTransformation* t = uses[0]->GetTranformation();
        ASSERT_NE(nullptr, t);
        double x = c.pointX, y = c.pointY;
        t->Apply(x, y);
        // Compared with a tolerance because the sine and cosine of angles such as 90 degrees are
        // not exact in floating point.
        EXPECT_NEAR(c.mappedX, x, 1e-12) << c.insert.rotation << " " << c.baseX;
        EXPECT_NEAR(c.mappedY, y, 1e-12) << c.insert.rotation << " " << c.baseX;
        // The whole placement is in the transformation. If x held the insertion point as well, it
        // could be applied twice.
        EXPECT_EQ(0.0, uses[0]->x);
        // The qualified name asks the base class, which has no transformation here; the one
        // applied above comes from the use itself.
        EXPECT_EQ(nullptr, uses[0]->CACDocumentElement::GetTranformation());
    }
    // An INSERT with nothing but a name must give the identity exactly, so these values are
    // compared without a tolerance.
    CACDocument identity(L"d");
    ASSERT_EQ(kDxfRead, Read(File(Block("A", LineEntity(0, 0, 1, 1)), Insert({"A"})), identity));
    const TACTransformation* t = Uses(identity)[0]->GetTranformation();
    EXPECT_EQ(1.0, t->m00);
    EXPECT_EQ(0.0, t->m10);
    EXPECT_EQ(0.0, t->m01);
    EXPECT_EQ(1.0, t->m11);
    EXPECT_EQ(0.0, t->tx);
    EXPECT_EQ(0.0, t->ty);
}

TEST_F(DXFBlocksTest, NestedUsesComeFirstWithCombinedTransformations)
{
    // C holds a line to (1, 0). B holds a line to (0, 1) and inserts C at (1, 0), so the two
    // blocks can be told apart by the end of their line.
    const DxfPairs blocks = Concat({Block("C", LineEntity(0, 0, 1, 0)), Block("B", Concat({LineEntity(0, 0, 0, 1),
        Insert({"C", 1, 0})}))});
    CACDocument document(L"d");
    ASSERT_EQ(kDxfRead, Read(File(blocks, Concat({LineEntity(5, 5, 6, 6), Insert({"B", 10, 0})})), document));
    // The line, the use of C and the use of B: nested uses are put flat into the document's own
    // list.
    ASSERT_EQ(3u, document.elements.size());
    EXPECT_NE(nullptr, dynamic_cast<CACLine*>(document.elements[0]));
    const std::vector<CACUse*> uses = Uses(document);
    ASSERT_EQ(2u, uses.size());
    // The use of C combines both moves: 1 inside B plus 10 for B itself.
    EXPECT_EQ(11.0, uses[0]->GetTranformation()->tx);
    EXPECT_EQ(10.0, uses[1]->GetTranformation()->tx);
    const CACBlock& c = BlockOf(document, *uses[0]);
    const CACBlock& b = BlockOf(document, *uses[1]);
    ASSERT_EQ(1u, c.blockElements.size());
    // B lists only its line. Its INSERT of C has become a use in the document, not an element of
    // the block.
    ASSERT_EQ(1u, b.blockElements.size());
    EXPECT_EQ(1.0, static_cast<CACLine*>(c.blockElements[0])->end.x);
    EXPECT_EQ(1.0, static_cast<CACLine*>(b.blockElements[0])->end.y);
    // The block only refers to its lines, and its id stays empty because the ids are the keys of
    // document.blocks; several ids may lead to one block.
    EXPECT_FALSE(c.ownsElements);
    EXPECT_TRUE(c.id.empty());
    EXPECT_EQ(2u, document.blocks.size());
}

TEST_F(DXFBlocksTest, SharedElementsKeepTheFirstInsertsColourAndIdsDiffer)
{
    // The first line of A has no colour and takes red (1) from the first INSERT. The second INSERT
    // asks for green (3) but finds the shared line coloured already.
    DxfPairs inserts = Concat({Insert({.block = "A", .color = "1"}), Insert({.block = "A", .color = "3"})});
    for (int i = 0; i < 8; ++i)
        inserts = Concat({inserts, Insert({.block = "A", .x = double(i)})});
    const DxfPairs block = Block("A", Concat({LineEntity(0, 0, 1, 1), LineEntity(0, 0, 2, 2, "5")}));
    CACDocument document(L"d");
    ASSERT_EQ(kDxfRead, Read(File(block, inserts), document));
    const std::vector<CACUse*> uses = Uses(document);
    // Two coloured INSERTs and eight plain ones.
    ASSERT_EQ(10u, uses.size());
    std::set<std::string> ids;
    for (const CACUse* use : uses) {
        ids.insert(use->href);
        EXPECT_EQ(14u, use->href.size());
        EXPECT_EQ(0u, use->href.find("block_"));
        EXPECT_EQ(std::string::npos, use->href.find_first_not_of(
            "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 6)) << use->href;
        const CACBlock& target = BlockOf(document, *use);
        ASSERT_EQ(2u, target.blockElements.size());
        EXPECT_EQ(0xFF0000, target.blockElements[0]->GetColor()); // from the first INSERT
        EXPECT_EQ(0x0000FF, target.blockElements[1]->GetColor()); // its own
    }
    // The set drops duplicates, so ten entries mean that no two uses share an id.
    EXPECT_EQ(10u, ids.size());
    EXPECT_EQ(10u, document.blocks.size());
    // Compares pointers: the first and the last use must reach the same line object, not equal
    // copies.
    EXPECT_EQ(BlockOf(document, *uses[0]).blockElements[0], BlockOf(document, *uses[9]).blockElements[0]);
}

TEST_F(DXFBlocksTest, UsesOfOneBlockShareItsListOfElements)
{
    // A use costs no block of its own: ten uses of A (six INSERTs in the drawing
    // and two inside each of the two INSERTs of B) and two of B make twelve ids of
    // two blocks, one per DXF block.
    const DxfPairs blocks = Concat({Block("A", Concat({LineEntity(0, 0, 1, 1), LineEntity(0, 0, 2, 2)})),
        Block("B", Concat({LineEntity(0, 0, 3, 3), Insert({"A", 1, 0}), Insert({"A", 2, 0})}))});
    DxfPairs inserts = Concat({Insert({"B"}), Insert({"B", 5, 0})});
    for (int i = 0; i < 6; ++i)
        inserts = Concat({inserts, Insert({"A", double(i), 9})});
    CACDocument document(L"d");
    ASSERT_EQ(kDxfRead, Read(File(blocks, inserts), document));
    ASSERT_EQ(12u, Uses(document).size());
    EXPECT_EQ(12u, document.blocks.size());
    // Pointers in a set count the block objects behind the ids, however many ids lead to each.
    std::set<const CACBlock*> targets;
    for (const auto& [id, block] : document.blocks) {
        ASSERT_NE(nullptr, block) << id;
        targets.insert(block);
    }
    EXPECT_EQ(2u, targets.size());
    // The three lines, the twelve uses and the two blocks.
    EXPECT_EQ(3u + 12u + 2u, document.ownedElements.size());
    for (const CACUse* use : Uses(document)) {
        const CACBlock& target = BlockOf(document, *use);
        EXPECT_FALSE(target.ownsElements);
        EXPECT_TRUE(target.id.empty());
        // The number of elements tells the blocks apart: B lists one line, ending at x = 3, and A
        // lists two, the first ending at x = 1.
        EXPECT_EQ(target.blockElements.size() == 1 ? 3.0 : 1.0,
            static_cast<CACLine*>(target.blockElements[0])->end.x);
    }
}

TEST_F(DXFBlocksTest, InsertColoursByLayer)
{
    const DxfPairs tables = Layers({{"Green", 3}, {"Off", -3}});
    // Colour number 0 (by block): the element has no colour of its own.
    const DxfPairs block = Block("A", LineEntity(0, 0, 1, 1, "0"));
    CACDocument byLayer(L"d");
    ASSERT_EQ(kDxfRead, Read(File(block, Insert({.block = "A", .color = "256", .layer = "Green"}), tables), byLayer));
    EXPECT_EQ(0x00FF00, BlockOf(byLayer, *Uses(byLayer)[0]).blockElements[0]->GetColor());

    // A layer whose colour number is out of range gives none: a later INSERT colours it.
    CACDocument off(L"d");
    // The first INSERT has no colour number and its layer gives none, so the line stays uncoloured
    // until the second INSERT brings 5.
    ASSERT_EQ(kDxfRead, Read(File(block, Concat({Insert({.block = "A", .layer = "Off"}),
        Insert({.block = "A", .color = "5", .layer = "Off"})}), tables), off));
    // Off is plotted (no plot flag): both INSERTs expand.
    const std::vector<CACUse*> uses = Uses(off);
    ASSERT_EQ(2u, uses.size());
    // Blue shows through the first use as well, because both uses share the line.
    EXPECT_EQ(0x0000FF, BlockOf(off, *uses[0]).blockElements[0]->GetColor());
}

TEST_F(DXFBlocksTest, UnknownNamesAndMissingBlocks)
{
    const DxfPairs blocks = Concat({Block("First", LineEntity(0, 0, 1, 0)), Block("Second", LineEntity(0, 0, 2, 0))});
    CACDocument document(L"d");
    // No block is called "Nope", so the first block of the file stands in for it. The line's end,
    // 1 or 2, shows which block was taken.
    ASSERT_EQ(kDxfRead, Read(File(blocks, Concat({Insert({"Nope"}), Insert({"Second"})})), document));
    const std::vector<CACUse*> uses = Uses(document);
    ASSERT_EQ(2u, uses.size());
    EXPECT_EQ(1.0, static_cast<CACLine*>(BlockOf(document, *uses[0]).blockElements[0])->end.x);
    EXPECT_EQ(2.0, static_cast<CACLine*>(BlockOf(document, *uses[1]).blockElements[0])->end.x);

    CACDocument none(L"d");
    // The empty block list leaves out the BLOCKS section. Both INSERTs then give no use, while the
    // line is still read.
    ASSERT_EQ(kDxfRead, Read(File({}, Concat({LineEntity(0, 0, 1, 1), Insert({"A"}), Insert({"B"})})), none));
    EXPECT_EQ(1u, none.elements.size());
    EXPECT_TRUE(none.blocks.empty());
    EXPECT_TRUE(Logged(L"the file defines no blocks"));
}

TEST_F(DXFBlocksTest, BlockNamesDecodeAsEveryDxfText)
{
    // Windows-1250 bytes that are not UTF-8, in the BLOCK and in the INSERT.
    const std::string name = "Zna\x9a\xe8ka";
    // "Other" comes first on purpose: if the two names did not match after decoding, the first
    // block would stand in and the line would end at 1, not 3.
    const DxfPairs blocks = Concat({Block("Other", LineEntity(0, 0, 1, 0)), Block(name, LineEntity(0, 0, 3, 0))});
    CACDocument document(L"d");
    ASSERT_EQ(kDxfRead, Read(File(blocks, Insert({name})), document));
    EXPECT_EQ(3.0, static_cast<CACLine*>(BlockOf(document, *Uses(document)[0]).blockElements[0])->end.x);
}

TEST_F(DXFBlocksTest, BlockWithoutEndblkEndsBeforeTheLastObject)
{
    const DxfPairs blocks{{0, "BLOCK"}, {2, "A"}, {0, "LINE"}, {11, "1"}, {0, "LINE"}, {11, "2"}, {0, "LINE"},
        {11, "3"}};
    CACDocument document(L"d");
    ASSERT_EQ(kDxfRead, Read(File(blocks, Insert({"A"})), document));
    // Of the three LINEs, the first two are kept; the last is dropped because no ENDBLK follows
    // it.
    EXPECT_EQ(2u, BlockOf(document, *Uses(document)[0]).blockElements.size());
}

TEST_F(DXFBlocksTest, CyclesAndDeepChainsAreSkippedAndTheRestDrawn)
{
    // A inserts itself; B and C insert each other; D is fine.
    const DxfPairs blocks = Concat({Block("Self", Concat({LineEntity(0, 0, 1, 0), Insert({"Self", 1, 0})})),
        Block("B", Concat({LineEntity(0, 0, 1, 0), Insert({"C"})})), Block("C", Concat({LineEntity(0, 0, 2, 0), Insert({"B"})})),
        Block("D", LineEntity(0, 0, 3, 0))});
    CACDocument document(L"d");
    // Only the INSERT that would close a cycle is skipped. B draws C, and C's INSERT of B is
    // refused, so the log names B although the refused INSERT stands in C.
    ASSERT_EQ(kDxfRead, Read(File(blocks, Concat({Insert({"Self"}), Insert({"B"}), Insert({"D"})})), document));
    // Self once; C inside B, then B; D.
    EXPECT_EQ(4u, Uses(document).size());
    EXPECT_TRUE(Logged(L"\"Self\" inside itself"));
    EXPECT_TRUE(Logged(L"\"B\" inside itself"));

    // A chain of 40 blocks, each inserting the next: 32 levels are drawn.
    DxfPairs chain;
    // Block L0 inserts L1, and so on up to L39, each one unit further along x.
    for (int i = 0; i < 40; ++i) {
        DxfPairs entities = LineEntity(0, 0, i, 0);
        if (i + 1 < 40)
            entities = Concat({entities, Insert({"L" + std::to_string(i + 1), 1, 0})});
        chain = Concat({chain, Block("L" + std::to_string(i), entities)});
    }
    CACDocument deep(L"d");
    ASSERT_EQ(kDxfRead, Read(File(chain, Concat({Insert({"L0"}), LineEntity(0, 0, 9, 9)})), deep));
    const std::vector<CACUse*> uses = Uses(deep);
    ASSERT_EQ(32u, uses.size());
    // L0 is level 1 and sits at 0, so level 32 is L31, moved 31 times by 1. L32 is the first block
    // refused.
    EXPECT_EQ(31.0, uses[0]->GetTranformation()->tx); // the deepest first
    // The 32 uses and the line after the INSERT: cutting the chain short does not stop the reading
    // of later entities.
    EXPECT_EQ(33u, deep.elements.size());
    EXPECT_TRUE(Logged(L"\"L32\" nested too deep"));
}

TEST_F(DXFBlocksTest, FanOutOverTheBudgetFailsAtOnce)
{
    // Ten levels of ten INSERTs: 10^10 uses.
    DxfPairs blocks;
    // Every block but F9 inserts the next one ten times, so the uses grow tenfold with each level.
    for (int level = 0; level < 10; ++level) {
        DxfPairs entities = LineEntity(0, 0, 1, 0);
        for (int i = 0; i < 10 && level < 9; ++i)
            entities = Concat({entities, Insert({"F" + std::to_string(level + 1), double(i), 0})});
        blocks = Concat({blocks, Block("F" + std::to_string(level), entities)});
    }
    const auto started = std::chrono::steady_clock::now();
    CACDocument document(L"d");
    EXPECT_EQ(kDxfTooManyInserts, Read(File(blocks, Concat({LineEntity(0, 0, 1, 1), Insert({"F0"})})), document));
    // A generous bound that still fails a reader which expands everything before it looks at the
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // A failed read leaves the document empty; even the plain line before the INSERT is not kept.
    EXPECT_TRUE(document.elements.empty());
    EXPECT_TRUE(document.blocks.empty());

    // Lowered limits: three levels of ten make 1,110 uses and as many references.
    DxfPairs small;
    for (int level = 0; level < 3; ++level) {
        DxfPairs entities = LineEntity(0, 0, 1, 0);
        for (int i = 0; i < 10 && level < 2; ++i)
            entities = Concat({entities, Insert({"S" + std::to_string(level + 1), double(i), 0})});
        small = Concat({small, Block("S" + std::to_string(level), entities)});
    }
    const std::string file = File(small, Insert({"S0"}));
    // One use of S0, 10 of S1 and 100 of S2 make 111. A limit equal to the count is still allowed,
    // and 110 is one too few.
    m_reader.limits.maxUses = 111;
    CACDocument fits(L"d");
    EXPECT_EQ(kDxfRead, Read(file, fits));
    EXPECT_EQ(111u, Uses(fits).size());
    m_reader.limits.maxUses = 110;
    CACDocument over(L"d");
    EXPECT_EQ(kDxfTooManyInserts, Read(file, over));
    // Raised out of the way so that only the limit on references can fail. Each of the 111 uses
    // refers to its block's one line, which is more than 110.
    m_reader.limits.maxUses = 1000;
    m_reader.limits.maxElementReferences = 110;
    CACDocument references(L"d");
    EXPECT_EQ(kDxfTooManyInserts, Read(file, references));
}

TEST_F(DXFBlocksTest, ACollidingIdIsDrawnAgain)
{
    // Both uses draw "block_same" and the first keeps it. The second draws it once more, then gets
    // "block_other".
    std::deque<std::string> ids{"block_same", "block_same", "block_same", "block_other"};
    // The source refers to the local deque, so it may be called only while this test runs. It has
    // exactly four ids to give; a fifth draw would read an empty deque.
    m_reader.blockIdSource = [&ids] {
        const std::string id = ids.front();
        ids.pop_front();
        return id;
    };
    CACDocument document(L"d");
    ASSERT_EQ(kDxfRead, Read(File(Block("A", LineEntity(0, 0, 1, 0)), Concat({Insert({"A"}), Insert({"A", 5})})),
        document));
    const std::vector<CACUse*> uses = Uses(document);
    ASSERT_EQ(2u, uses.size());
    EXPECT_EQ("block_same", uses[0]->href);
    EXPECT_EQ("block_other", uses[1]->href);
    EXPECT_EQ(2u, document.blocks.size());
    // Empty means that all four draws were made, so the repeated id was really tried and refused.
    EXPECT_TRUE(ids.empty());
}

TEST_F(DXFBlocksTest, NonFinitePlacementsMakeNoUse)
{
    CACDocument document(L"d");
    // An infinite scale and a rotation that is not a number are left out one by one; the third
    // INSERT still gives its use, and a single message reports the two together.
    ASSERT_EQ(kDxfRead, Read(File(Block("A", LineEntity(0, 0, 1, 0)), Concat({Insert({.block = "A", .xScale = "inf"}),
        Insert({.block = "A", .rotation = "nan"}), Insert({"A", 1, 1})})), document));
    ASSERT_EQ(1u, Uses(document).size());
    EXPECT_EQ(1.0, Uses(document)[0]->GetTranformation()->tx);
    EXPECT_TRUE(Logged(L"2 INSERTs left out for a placement that is not finite"));
}

} // namespace
