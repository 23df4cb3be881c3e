#pragma once
// The expansion of INSERT records into block uses: every INSERT becomes a CACUse
// under an id of its own in the document's block map, placed by the INSERT's
// transformation (after its parent's, for INSERTs inside blocks). Nested INSERTs
// are expanded first, depth first.
//
// The uses of one DXF block share one CACBlock listing its elements: the list is
// the same for every use (the elements themselves are shared and coloured in
// place), so a use costs its CACUse and its id's entry in the map, not a block
// and a list of its own. The ids of all the uses that the count foresees are
// claimed at once, when the first use is made (DXF/DXFBlockIds.h).
//
// The expansion is bounded: an INSERT of a block that is being expanded (a block
// inserting itself, directly or through others) or one nested deeper than the
// depth limit makes no use and is logged with the block's name, and the rest is
// read. Before anything is created the same walk counts the uses and element
// references it would make; over the budget, nothing is created and the read fails.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "DXF/DXFBlockIds.h"
#include "DXF/Records/CDXFInsert.h"
#include "Drawing/TACTransformation.h"

class CACBlock;
class CACDocument;
class CDXFBlock;
class MKXProgressListener;
struct TDXFTables;

struct TDXFExpansionLimits {
    // Blocks nested inside each other, the top-level INSERT's block counting 1.
    size_t maxDepth = 32;
    // INSERT records visited (the skipped ones included) and uses made per read.
    size_t maxUses = 1000000;
    // Elements listed in the new blocks, summed over all uses.
    size_t maxElementReferences = 10000000;
};

// The transformation of one INSERT: translation(x, y) x rotation x scaling x
// translation(-base point of its block).
TACTransformation InsertTransformation(const CDXFInsert& insert, const CDXFBlock& block);

class DXFInsertExpansion {
public:
    DXFInsertExpansion(const std::vector<CDXFBlock*>& blocks, const TDXFTables& tables, CACDocument& document,
        const TDXFExpansionLimits& limits, DXFBlockIdSource idSource);

    // Counts what expanding the INSERTs would make; false when it exceeds the budget.
    bool FitsBudget(const std::vector<CDXFInsert>& inserts);
    // Makes the uses, reporting progress to the listener (may be null) every 100
    // top-level INSERTs, and logs what was skipped.
    void Expand(const std::vector<CDXFInsert>& inserts, MKXProgressListener* listener);

    size_t UsesMade() const { return m_uses; }

private:

    void Walk(const std::vector<CDXFInsert>& inserts, const TACTransformation* parent,
        MKXProgressListener* listener);
    // The block an INSERT expands, or null when it makes no use (logged).
    CDXFBlock* BlockToExpand(const CDXFInsert& insert);
    void MakeUse(const CDXFInsert& insert, const CDXFBlock& block, const TACTransformation& transformation);
    // At the first use: claims the ids of the uses that the count foresaw and
    // makes room for them in the document's lists.
    void PrepareForeseenUses();
    // The one CACBlock that every use of the DXF block places, made at its first use.
    CACBlock& TargetOf(const CDXFBlock& block);
    void LogSkipped() const;

    const std::vector<CDXFBlock*>& m_blocks;
    // The first block of every name (FindBlockByName's answer, found once).
    std::unordered_map<std::wstring, CDXFBlock*> m_byName;
    const TDXFTables& m_tables;
    CACDocument& m_document;
    TDXFExpansionLimits m_limits;
    DXFBlockIdSource m_idSource;

    bool m_counting = false;
    bool m_overBudget = false;
    size_t m_visits = 0;
    size_t m_uses = 0;
    size_t m_references = 0;
    // The uses that the last count foresaw.
    size_t m_usesCounted = 0;
    // The block map's entries for the uses foreseen, in their order.
    DXFBlockEntries m_claimed;
    std::unordered_map<const CDXFBlock*, CACBlock*> m_targets;
    std::vector<const CDXFBlock*> m_stack;
    // What was skipped, for the log.
    bool m_noBlocks = false;
    size_t m_nonFinite = 0;
    size_t m_idsExhausted = 0;
    std::set<std::wstring> m_cycles;
    std::set<std::wstring> m_tooDeep;
};
