#pragma once
// Ids for the uses that INSERT expansion makes: each use's block is entered in the
// document's block map under an id of its own, drawn at random ("block_" and
// eight letters and digits unless the source is replaced) until it is free.
//
// The ids of all uses are drawn at once and entered in their sorted order, each
// right after the one before: entering a hundred thousand random ids one by one
// spent most of an expansion searching the map.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/LargeBlockAllocator.h"

class CACBlock;

// Draws a new block id; "block_" and eight random letters and digits by default.
using DXFBlockIdSource = std::function<std::string()>;
std::string RandomDxfBlockId();

using DXFBlockMap = std::map<std::string, CACBlock*>;
using DXFBlockEntries = Platform::TLargeBlockVector<DXFBlockMap::iterator>;

// A new entry of the map, its block null, under an id drawn until it is free (an
// empty id counts as taken), at most `draws` times; the map's end when none was.
DXFBlockMap::iterator ClaimDxfBlockId(DXFBlockMap& blocks, const DXFBlockIdSource& source, int draws);

// New entries for `count` uses, in the order of the uses: one id drawn for each
// use in turn, then, for the uses whose id was taken (by the map or by a use
// drawn before) in their order, ids drawn as ClaimDxfBlockId does, up to `draws`
// draws per use in all. The map's end for a use that drew no free id.
DXFBlockEntries ClaimDxfBlockIds(DXFBlockMap& blocks, size_t count, const DXFBlockIdSource& source, int draws);
