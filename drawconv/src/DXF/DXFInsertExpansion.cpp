/*
 * Turns INSERT records into placed uses of shared blocks by running one recursive walk twice.
 * FitsBudget walks in counting mode, creates nothing and remembers how many uses came out; Expand
 * repeats the walk and makes them, claiming that number of ids at the first use. FitsBudget
 * therefore has to run first, on the same INSERTs, and Expand only after it returned true. A
 * block's nested INSERTs are used before the block itself, and m_stack holds the chain of blocks
 * open at that moment.
 */
#include "DXF/DXFInsertExpansion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "Addon/MKXProgressListener.h"
#include "Config/KXLogger.h"
#include "DXF/Conversion/DXFColors.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFBlock.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACUse.h"

namespace {

constexpr size_t kInsertsPerReport = 100;
// Draws of an id already in the document's block map before the use is given up.
constexpr int kIdDraws = 1000;

// Tested on the composed result, since finite inputs can still overflow: a scale of 1e200 inside
// another of 1e200 multiplies to infinity.
bool IsFinite(const TACTransformation& t)
{
    return std::isfinite(t.m00) && std::isfinite(t.m10) && std::isfinite(t.m01) && std::isfinite(t.m11) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

// The colour an INSERT gives to a block element without one: its colour number
// 1 to 255, else its true colour, else its layer's colour number 1 to 255.
std::optional<int32_t> InsertColor(const CDXFInsert& insert, const TDXFTables& tables)
{
    if (const std::optional<int32_t> color = ColorIndexPalette(insert.colorNumber))
        return color;
    // Zero or less counts as no true colour and falls through to the layer.
    if (insert.trueColor > 0)
        return insert.trueColor;
    return LayerColor(tables, insert.layerName);
}

// The names come from sets, so a block is logged once however many of its INSERTs were skipped.
void LogNames(const char* what, const std::set<std::wstring>& names)
{
    for (const std::wstring& name : names)
        KX_LOG(true, what, name);
}

} // namespace

TACTransformation InsertTransformation(const CDXFInsert& insert, const CDXFBlock& block)
{
    // Each step is multiplied on the right, so a block point meets them in reverse order. With
    // base point (10, 0), scale 2, rotation 90 and insertion point (100, 50), the point (12, 0)
    // becomes (2, 0), then (4, 0), then (0, 4), and lands on (100, 54).
    TACTransformation t;
    if (insert.x != 0.0 || insert.y != 0.0) {
        t.tx = insert.x;
        t.ty = insert.y;
    }
    if (insert.rotation != CDXFInsert::kNoRotation) {
        const double angle = insert.rotation * std::numbers::pi / 180.0;
        TACTransformation rotation;
        rotation.m00 = std::cos(angle);
        rotation.m10 = std::sin(angle);
        rotation.m01 = -std::sin(angle);
        rotation.m11 = std::cos(angle);
        t *= rotation;
    }
    // The z scale takes part in the test alone: the matrix is flat, so only the x and y scales
    // reach it.
    if (insert.xScale != 1.0 || insert.yScale != 1.0 || insert.zScale != 1.0) {
        TACTransformation scaling;
        scaling.m00 = insert.xScale;
        scaling.m11 = insert.yScale;
        t *= scaling;
    }
    // Block coordinates are relative to the block's base point.
    if (block.x != 0.0 || block.y != 0.0) {
        TACTransformation base;
        base.tx = -block.x;
        base.ty = -block.y;
        t *= base;
    }
    return t;
}

DXFInsertExpansion::DXFInsertExpansion(const std::vector<CDXFBlock*>& blocks, const TDXFTables& tables,
    CACDocument& document, const TDXFExpansionLimits& limits, DXFBlockIdSource idSource)
    : m_blocks(blocks), m_tables(tables), m_document(document), m_limits(limits), m_idSource(std::move(idSource))
{
    if (!m_idSource)
        m_idSource = RandomDxfBlockId;
    // emplace keeps the entry already there, so the first of several blocks with one name wins.
    for (CDXFBlock* block : m_blocks)
        if (block != nullptr)
            m_byName.emplace(block->name, block);
}

bool DXFInsertExpansion::FitsBudget(const std::vector<CDXFInsert>& inserts)
{
    m_counting = true;
    m_overBudget = false;
    m_visits = m_uses = m_references = 0;
    Walk(inserts, nullptr, nullptr);
    m_counting = false;
    const bool fits = !m_overBudget;
    m_usesCounted = m_uses;
    // The counting walk fills the same counters and skip records as the real one. Left standing,
    // they would double the logged numbers and shift the index of the first use. m_overBudget is
    // kept, so an Expand after a failed count walks nothing.
    m_visits = m_uses = m_references = 0;
    m_noBlocks = false;
    m_nonFinite = 0;
    m_cycles.clear();
    m_tooDeep.clear();
    return fits;
}

void DXFInsertExpansion::Expand(const std::vector<CDXFInsert>& inserts, MKXProgressListener* listener)
{
    Walk(inserts, nullptr, listener);
    m_claimed = DXFBlockEntries();
    LogSkipped();
}

void DXFInsertExpansion::Walk(const std::vector<CDXFInsert>& inserts, const TACTransformation* parent,
    MKXProgressListener* listener)
{
    for (size_t i = 0; i < inserts.size() && !m_overBudget; ++i) {
        if (listener != nullptr && i % kInsertsPerReport == 0)
            listener->SetProgressValue(static_cast<double>(i + 1), static_cast<double>(inserts.size()), 0.0);
        // Counted before the block is looked up, so skipped INSERTs use up the budget too. This
        // bounds the time of the walk: ten INSERTs per block over six levels are 60 records but
        // 1,111,110 visits, above the default limit of 1,000,000.
        if (++m_visits > m_limits.maxUses) {
            m_overBudget = true;
            return;
        }
        const CDXFInsert& insert = inserts[i];
        CDXFBlock* block = BlockToExpand(insert);
        if (block == nullptr)
            continue;
        TACTransformation transformation = InsertTransformation(insert, *block);
        if (parent != nullptr)
            transformation = *parent * transformation;
        if (!IsFinite(transformation)) {
            ++m_nonFinite;
            continue;
        }
        // The block is on the stack only while its own INSERTs are walked; BlockToExpand reads the
        // stack for both cycles and depth.
        m_stack.push_back(block);
        Walk(block->GetInserts(), &transformation, nullptr);
        m_stack.pop_back();
        if (m_overBudget)
            return;
        // The whole element list counts again for every use, although the uses share it: 2,000
        // uses of a block with 5,000 elements just fit the default 10,000,000, and one more does
        // not.
        m_references += block->GetCreatedElements().size();
        if (++m_uses > m_limits.maxUses || m_references > m_limits.maxElementReferences) {
            m_overBudget = true;
            return;
        }
        if (!m_counting)
            MakeUse(insert, *block, transformation);
    }
}

CDXFBlock* DXFInsertExpansion::BlockToExpand(const CDXFInsert& insert)
{
    // As FindBlockByName answers: the first block of the name, else the first block.
    const auto named = m_byName.find(insert.GetBlockName());
    CDXFBlock* block = named != m_byName.end() ? named->second : m_blocks.empty() ? nullptr : m_blocks.front();
    if (block == nullptr) {
        m_noBlocks = true;
        return nullptr;
    }
    // Tested before the depth, so that a block inside itself is logged as a cycle and not as
    // nested too deep.
    if (std::find(m_stack.begin(), m_stack.end(), block) != m_stack.end()) {
        m_cycles.insert(block->name);
        return nullptr;
    }
    // The stack is empty for a top-level INSERT, so with a limit of 32 the first one refused is
    // that met with 32 blocks open.
    if (m_stack.size() >= m_limits.maxDepth) {
        m_tooDeep.insert(block->name);
        return nullptr;
    }
    return block;
}

void DXFInsertExpansion::MakeUse(const CDXFInsert& insert, const CDXFBlock& block,
    const TACTransformation& transformation)
{
    // The walk makes the uses that the count foresaw; one more draws its id alone.
    const size_t made = m_uses - 1;
    // m_uses was raised just before this call, so the first use has index 0.
    if (made == 0)
        PrepareForeseenUses();
    const DXFBlockMap::iterator entry =
        made < m_claimed.size() ? m_claimed[made] : ClaimDxfBlockId(m_document.blocks, m_idSource, kIdDraws);
    if (entry == m_document.blocks.end()) {
        ++m_idsExhausted;
        return;
    }
    // Many ids may point to one CACBlock; only the transformation differs from use to use.
    entry->second = &TargetOf(block);
    auto* use = m_document.NewElement<CACUse>();
    use->href = entry->first;
    use->SetTranformation(transformation);
    m_document.elements.push_back(use);
    std::optional<int32_t> color;
    bool colorResolved = false;
    for (CACDocumentElement* element : block.GetCreatedElements()) {
        if (element->IsColorSet())
            continue;
        // Looked up at most once per use, and not at all when every element has its colour
        // already.
        if (!colorResolved)
            color = InsertColor(insert, m_tables), colorResolved = true;
        // Without a colour the element stays unset, for a later INSERT to colour.
        if (color)
            element->SetColor(*color);
    }
}

void DXFInsertExpansion::PrepareForeseenUses()
{
    m_claimed = ClaimDxfBlockIds(m_document.blocks, m_usesCounted, m_idSource, kIdDraws);
    // Grown once rather than doubled (and copied) as the uses come.
    m_document.elements.reserve(m_document.elements.size() + m_usesCounted);
    // Room for one CACUse per foreseen use and at most one CACBlock per DXF block: 500 uses with
    // 20 blocks reserve 520.
    m_document.ownedElements.reserve(m_document.ownedElements.size() + m_usesCounted + m_blocks.size());
}

CACBlock& DXFInsertExpansion::TargetOf(const CDXFBlock& block)
{
    // A reference to the map's slot, null when just inserted, so the assignment below also records
    // the block for later uses.
    CACBlock*& target = m_targets[&block];
    if (target == nullptr) {
        target = m_document.NewElement<CACBlock>(false);
        target->blockElements = block.GetCreatedElements();
    }
    return *target;
}

void DXFInsertExpansion::LogSkipped() const
{
    if (m_noBlocks)
        KX_LOG(true, "DXF: INSERTs left out: the file defines no blocks");
    LogNames("DXF: INSERTs of block \"{0}\" inside itself left out", m_cycles);
    LogNames("DXF: INSERTs of block \"{0}\" nested too deep left out", m_tooDeep);
    if (m_nonFinite > 0)
        KX_LOG(true, "DXF: {0} INSERTs left out for a placement that is not finite", static_cast<int64_t>(m_nonFinite));
    if (m_idsExhausted > 0)
        KX_LOG(true, "DXF: {0} INSERTs left out: no free block id", static_cast<int64_t>(m_idsExhausted));
}
