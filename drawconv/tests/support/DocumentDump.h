#pragma once
// A text dump of a drawing document for golden files: the drawing list in order,
// one line per element with its class, colour, draw fields and the fields of its
// class (path loops segment by segment); a use gives its transformation and its
// block, whose elements follow it indented. Block ids and elements are named by
// their order of first appearance (B1, B2, ...; E1, E2, ...), so that random ids
// and addresses do not show; an element shared by several blocks is written in
// full once and named again later.
#include <string>

class CACDocument;

namespace korvex::test {

std::string DumpDocument(const CACDocument& document);

} // namespace korvex::test
