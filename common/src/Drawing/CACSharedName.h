#pragma once
// A name that many elements of a document carry (a line type's name): the text is
// stored once and every holder refers to it, so that a million lines drawn with
// "Continuous" keep one copy of it. Reads as the std::wstring it holds. A text assigned
// is stored anew unless the name holds it already; a shared name assigned is shared
// (`CACDocument::ShareName` hands out the document's one copy of each text).
#include <memory>
#include <string>

#include "Library/DLLExport.h"

class DLLExport CACSharedName {
public:
    CACSharedName() = default;
    explicit CACSharedName(const std::wstring& text);

    CACSharedName& operator=(const std::wstring& text);

    const std::wstring& Text() const { return m_text ? *m_text : Empty(); }
    operator const std::wstring&() const { return Text(); }
    bool empty() const { return Text().empty(); }
    const wchar_t* c_str() const { return Text().c_str(); }
    // Whether both refer to one stored text (two empty names do).
    bool SharesTextWith(const CACSharedName& other) const { return m_text == other.m_text; }

    friend bool operator==(const CACSharedName& name, const std::wstring& text) { return name.Text() == text; }
    friend bool operator==(const CACSharedName& name, const wchar_t* text) { return name.Text() == text; }
    friend bool operator==(const CACSharedName& a, const CACSharedName& b) { return a.Text() == b.Text(); }

private:
    static const std::wstring& Empty();

    // Null for the empty name.
    std::shared_ptr<const std::wstring> m_text;
};
