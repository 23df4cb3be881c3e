#pragma once
// DXF input for tests: group lists that own their value texts, and DXF file text
// written from (code, value) pairs with a chosen line end.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DXF/DXFSections.h"

namespace korvex::test {

using DxfPairs = std::vector<std::pair<int, std::string>>;

// The pairs of one entity or record; pair i stands on line 2 (i + 1) + firstLine.
class GroupList {
public:
    GroupList(const DxfPairs& groups, int32_t firstLine = 0)
    {
        for (const auto& [code, value] : groups) {
            const std::string& text = m_texts.emplace_back(value);
            m_pairs.push_back({text.c_str(), firstLine + 2 * static_cast<int32_t>(m_pairs.size() + 1), code});
        }
    }
    GroupList(std::initializer_list<std::pair<int, std::string>> groups) : GroupList(DxfPairs(groups)) {}
    GroupList(const GroupList&) = delete;
    GroupList& operator=(const GroupList&) = delete;

    operator TDXFGroups() const { return m_pairs; }
    TDXFGroups Groups() const { return m_pairs; }

private:
    std::deque<std::string> m_texts;
    std::vector<TDXFPair> m_pairs;
};

// DXF text of the pairs, the code right-aligned in three columns as writers do.
inline std::string DxfText(const DxfPairs& pairs, const std::string& lineEnd = "\n")
{
    std::string text;
    for (const auto& [code, value] : pairs) {
        std::string codeText = std::to_string(code);
        if (codeText.size() < 3)
            codeText.insert(0, 3 - codeText.size(), ' ');
        text += codeText + lineEnd + value + lineEnd;
    }
    return text;
}

// A whole file: one section of the pairs, then EOF.
inline DxfPairs InSection(const std::string& section, const DxfPairs& pairs)
{
    DxfPairs file{{0, "SECTION"}, {2, section}};
    file.insert(file.end(), pairs.begin(), pairs.end());
    file.push_back({0, "ENDSEC"});
    return file;
}

inline DxfPairs Concat(std::initializer_list<DxfPairs> parts)
{
    DxfPairs all;
    for (const DxfPairs& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace korvex::test
