#pragma once
// Reading a project's JSON text in pieces, so that a stop reaches the read: the
// JSON reader cannot be interrupted, and a text of tens of megabytes keeps it
// busy for seconds (a minute under the sanitizers). The text's object is taken
// apart member by member, and a member's array item by item; each piece goes to
// the reader on its own, and between two pieces `stopped` is asked.
//
// A text of any other form gives Whole, and so does anything the pieces' reading
// does not take (a duplicate key, a piece the reader refuses, a trailing comma):
// the caller then reads the text whole, so that the reader's own answer and
// message stand. For texts read in pieces, the result is the value the reader
// gives for the whole text.
#include <functional>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>

namespace HostProject {

enum class PiecesRead {
    Read,    // `json` holds the text's value
    Stopped, // `stopped` answered true between two pieces
    Whole,   // the text is to be read whole
};

// `settings` are the reader's settings for the whole text; its "stackLimit" is
// lowered for each piece by the depth at which the piece stands.
PiecesRead ReadInPieces(std::string_view text, const Json::CharReaderBuilder& settings,
    const std::function<bool()>& stopped, Json::Value& json);

} // namespace HostProject
