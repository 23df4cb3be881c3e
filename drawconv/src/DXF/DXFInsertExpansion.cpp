#include "DXF/DXFInsertExpansion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>

#include "Addon/MKXProgressListener.h"
#include "Config/KXLogger.h"
#include "DXF/Conversion/DXFColors.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFBlock.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACUse.h"
#include "Platform/SecureRandom.h"

namespace {

constexpr size_t kInsertsPerReport = 100;
constexpr int kBlockIdLetters = 8;
constexpr char kBlockIdAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Draws of an id already in the document's block map before the use is given up.
constexpr int kIdDraws = 1000;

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
    if (insert.trueColor > 0)
        return insert.trueColor;
    return LayerColor(tables, insert.layerName);
}

void LogNames(const char* what, const std::set<std::wstring>& names)
{
    for (const std::wstring& name : names)
        KX_LOG(true, what, name);
}

} // namespace

// Block ids only have to differ within a document (one already taken is drawn
// again), so they come from a fast generator seeded once per thread from the secure
// source: drawing each letter from the secure source took a system call per letter,
// most of the time of expanding many INSERTs.
std::string RandomDxfBlockId()
{
    thread_local std::mt19937_64 engine = [] {
        std::seed_seq::result_type seed[8];
        Platform::SecureRandomBytes(seed, sizeof seed);
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        return std::mt19937_64(sequence);
    }();
    std::uniform_int_distribution<size_t> letter(0, sizeof kBlockIdAlphabet - 2);
    std::string id = "block_";
    for (int i = 0; i < kBlockIdLetters; ++i)
        id += kBlockIdAlphabet[letter(engine)];
    return id;
}

TACTransformation InsertTransformation(const CDXFInsert& insert, const CDXFBlock& block)
{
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
    LogSkipped();
}

void DXFInsertExpansion::Walk(const std::vector<CDXFInsert>& inserts, const TACTransformation* parent,
    MKXProgressListener* listener)
{
    for (size_t i = 0; i < inserts.size() && !m_overBudget; ++i) {
        if (listener != nullptr && i % kInsertsPerReport == 0)
            listener->SetProgressValue(static_cast<double>(i + 1), static_cast<double>(inserts.size()), 0.0);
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
        m_stack.push_back(block);
        Walk(block->GetInserts(), &transformation, nullptr);
        m_stack.pop_back();
        if (m_overBudget)
            return;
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
    if (std::find(m_stack.begin(), m_stack.end(), block) != m_stack.end()) {
        m_cycles.insert(block->name);
        return nullptr;
    }
    if (m_stack.size() >= m_limits.maxDepth) {
        m_tooDeep.insert(block->name);
        return nullptr;
    }
    return block;
}

void DXFInsertExpansion::MakeUse(const CDXFInsert& insert, const CDXFBlock& block,
    const TACTransformation& transformation)
{
    const auto entry = ClaimBlockId();
    if (entry == m_document.blocks.end()) {
        ++m_idsExhausted;
        return;
    }
    auto* target = m_document.NewElement<CACBlock>(false);
    entry->second = target;
    auto* use = m_document.NewElement<CACUse>();
    use->href = entry->first;
    use->SetTranformation(new TACTransformation(transformation));
    m_document.elements.push_back(use);
    std::optional<int32_t> color;
    bool colorResolved = false;
    target->blockElements.reserve(block.GetCreatedElements().size());
    for (CACDocumentElement* element : block.GetCreatedElements()) {
        if (!element->IsColorSet()) {
            if (!colorResolved)
                color = InsertColor(insert, m_tables), colorResolved = true;
            // Without a colour the element stays unset, for a later INSERT to colour.
            if (color)
                element->SetColor(*color);
        }
        target->blockElements.push_back(element);
    }
}

std::map<std::string, CACBlock*>::iterator DXFInsertExpansion::ClaimBlockId()
{
    // One look-up per draw: the entry is made at once, its block set by the caller.
    for (int draw = 0; draw < kIdDraws; ++draw) {
        std::string id = m_idSource();
        if (id.empty())
            continue;
        if (const auto [entry, added] = m_document.blocks.try_emplace(std::move(id), nullptr); added)
            return entry;
    }
    return m_document.blocks.end();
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
