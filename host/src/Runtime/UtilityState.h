#pragma once
// What the host's utility services hold and were asked, for a test to script and
// see: the flags of menu items, the answers to point inputs (a point or a cancel,
// and the cursor positions at which the input calls its feedback first), the
// prompts and cursor forms asked with, and the rubber lines drawn (these three
// while the host keeps its records, HostOptions::keepRecords). One record for
// the process; a test clears it first.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Api/UtilityTypes.h"

namespace HostRuntime {

struct PointAnswer {
    bool cancel = false;
    Host::Coord3 point;
    std::vector<Host::Coord3> cursor;
};

struct AskedPoint {
    std::string prompt; // the prompt's bytes as given
    std::vector<Int16> cursorForms;
};

struct DrawnLine {
    Host::Coord3 begin;
    Host::Coord3 end;
    Int32 mode = 0;
    bool operator==(const DrawnLine& other) const = default;
};

struct UtilityState {
    // By add-on name, menu string-list id and item index; absent items have flags 0.
    std::map<std::tuple<std::string, Int16, Int32>, GSFlags> menuItemFlags;
    // Answered in order; an input with none left gets the standing answer, or is
    // cancelled without one.
    std::deque<PointAnswer> pointAnswers;
    std::optional<PointAnswer> standingPointAnswer;
    std::vector<AskedPoint> askedPoints;
    std::vector<DrawnLine> rubberLines;
    // What the feedback answered, one per cursor position.
    std::vector<GSErrCode> feedbackResults;
    bool inFeedback = false;
};

UtilityState& Utilities();

} // namespace HostRuntime
