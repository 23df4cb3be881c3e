#pragma once
// XML text for tests: a TinyXML node as TinyXML's own printer writes it on one
// line, and elements nested to a given depth.
#include <string>

#include <tinyxml.h>

namespace korvex::test {

inline std::string TinyXmlPrinted(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    node.Accept(&printer);
    return printer.Str();
}

// depth elements of that name, each inside the one before, around the inner text.
inline std::string NestedElements(const std::string& name, int depth, const std::string& inner = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<" + name + ">";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</" + name + ">";
    return text;
}

} // namespace korvex::test
