#pragma once
// Writes a JSON value as compact text: no indentation, no line ends, no comments.
// The text is byte for byte what jsoncpp's stream writer writes when built with
// "indentation" empty and "commentStyle" "None" and its other settings at their
// defaults: members in jsoncpp's order of names, reals with 17 significant digits
// (".0" added to those that print as whole numbers, NaN as null and the
// infinities as 1e+9999 and -1e+9999, whatever the process locale), every byte
// outside printable ASCII written as \u escapes of its UTF-8 sequence (a broken
// sequence as U+FFFD), the missing elements of a sparse array as null. It writes
// without the writer's detours: no list of member names and look-up per member,
// no string per token, no formatted stream.
#include <streambuf>
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport CompactJsonWriter {
public:
    // The whole text.
    static std::string ToString(const Json::Value& value);
    // The text appended to `text`, which keeps what it held and its capacity (a
    // list answer joins the texts of its elements, one after another).
    static void Append(const Json::Value& value, std::string& text);
    // The text into `target`, in pieces of a few kilobytes; a piece the target
    // does not take whole ends the writing (the peer of a socket is gone).
    static void Write(const Json::Value& value, std::streambuf& target);

private:
    explicit CompactJsonWriter(std::streambuf* target);
    void WriteValue(const Json::Value& value);
    void WriteArray(const Json::Value& value);
    void WriteObject(const Json::Value& value);
    void WriteReal(double value);
    void WriteQuoted(const char* begin, const char* end);
    void WriteEscaped(const char* begin, const char* end);
    // Hands the text so far to the target once it holds a piece's worth.
    void FlushWhenFull();
    void Flush();

    std::streambuf* m_target;
    std::string m_text;
    bool m_failed = false;
};
