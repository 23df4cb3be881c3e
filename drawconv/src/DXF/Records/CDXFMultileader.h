#pragma once
// A MULTILEADER entity. Its groups are walked in order: up to the first 302 the
// context block (from a 300 to a 173) gives the text location as the common point,
// and point triples outside it are collected; from the first 302 on the leader
// lines' vertices are collected. The last point collected (the block-content scale
// that follows the context block) is dropped at the end.
#include <string>
#include <vector>

#include "DXF/Records/CDXFCoord.h"

class CDXFMultileader : public CDXFEntity {
public:
    CDXFMultileader() = default;
    explicit CDXFMultileader(TDXFGroups groups);

    std::vector<CDXFCoord> points;
    std::wstring text;      // every 304 before the first 302, appended
    std::wstring fontName;
    CDXFCoord direction;
    double textHeight = 0.0; // 41 before the first 302
    double boxHeight = -1.0;

private:
    struct WalkState;
    void ReadContentGroup(const TDXFPair& pair, WalkState& state);
    void ReadLeaderGroup(const TDXFPair& pair, WalkState& state);
    void Commit(const WalkState& state);
};
