/*
 * Reads a multileader with a small state machine: groups go to ReadContentGroup until the first
 * 302 and to ReadLeaderGroup from then on. Both gather a point in the shared pending coordinate
 * and pass it to Commit, which stores it as the text location or as a collected point.
 */
#include "DXF/Records/CDXFMultileader.h"

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

struct CDXFMultileader::WalkState {
    bool context = false;
    // Once set, this is not cleared, so there is no way back to content reading.
    bool leader = false;
    CDXFCoord pending;
};

CDXFMultileader::CDXFMultileader(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    WalkState state;
    for (const TDXFPair& pair : groups) {
        if (state.leader)
            ReadLeaderGroup(pair, state);
        else
            ReadContentGroup(pair, state);
    }
    // The check is needed because pop_back on an empty vector is undefined.
    if (!points.empty())
        points.pop_back();
}

void CDXFMultileader::ReadContentGroup(const TDXFPair& pair, WalkState& state)
{
    switch (pair.code) {
    case 300: state.context = true; break;
    case 173: state.context = false; break;
    case 302: state.leader = true; break;
    case 304: text += DecodeDxfText(pair.value); break;
    case 93: trueColor = SaturatingTruncate(DxfDouble(pair.value)); break;
    case 41: textHeight = DxfDouble(pair.value); break;
    case 10:
    case 11:
    case 12: state.pending.x = DxfDouble(pair.value); break;
    case 20:
    case 21:
    case 22: state.pending.y = DxfDouble(pair.value); break;
    case 30:
    case 31:
    case 32:
        // The z code completes the triple, so one without its z is not committed.
        state.pending.z = DxfDouble(pair.value);
        Commit(state);
        break;
    default: break;
    }
}

void CDXFMultileader::ReadLeaderGroup(const TDXFPair& pair, WalkState& state)
{
    // A 173 is not handled here, so the context flag keeps the value it had at the first 302.
    switch (pair.code) {
    case 10: state.pending.x = DxfDouble(pair.value); break;
    case 20: state.pending.y = DxfDouble(pair.value); break;
    case 30:
        state.pending.z = DxfDouble(pair.value);
        Commit(state);
        break;
    default: break;
    }
}

// Inside the context block a triple is the text location (the last one wins);
// outside it, a point of its own.
void CDXFMultileader::Commit(const WalkState& state)
{
    if (state.context) {
        x = state.pending.x;
        y = state.pending.y;
        z = state.pending.z;
    } else {
        points.push_back(state.pending);
    }
}
