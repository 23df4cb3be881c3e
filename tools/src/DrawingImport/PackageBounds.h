#pragma once
// The most bytes the file processor reads of each kind of package member. A
// package comes from outside (a page's post, any server a download names) and
// unpacks to far more than its size; the parsers behind these kinds hold many
// times what they read (an XML element of four bytes costs the parser a hundred
// and more). Each bound fits the largest real file of its kind with room to
// spare; the common readers' bounds stay as they are for the suite's other uses.
// A member over its bound is treated as a file that cannot be read, with one log
// line that names it and its bound.
#include <cstddef>
#include <string>

namespace PackageBounds {

constexpr std::size_t MiB = std::size_t(1) << 20;

// A package's worksheet request and projection: a few hundred bytes in practice.
constexpr std::size_t MetadataBytes = 4 * MiB;
// The name of the sub-folder for the package's library parts.
constexpr std::size_t DirConfBytes = 4 * MiB;
// The address of a file to fetch.
constexpr std::size_t DownloadBytes = 4 * MiB;
// Catalogue and settings XML.
constexpr std::size_t XmlBytes = 64 * MiB;
// Drawings of the suite's SVG dialect, cadastral maps among them.
constexpr std::size_t SvgBytes = 64 * MiB;
// Cadastral exchange files (VFK) of whole cadastral areas.
constexpr std::size_t VfkBytes = 256 * MiB;
// DXF drawings, whose reader holds little per byte read.
constexpr std::size_t DxfBytes = 512 * MiB;
// Terrain point texts, large on purpose (dense surveys).
constexpr std::size_t TerrainTextBytes = 256 * MiB;

// The most tags (each '<') an XML member (".metadata", ".xml", ".svg") may hold.
// The XML reader holds a few hundred bytes for every element: a text of little
// but tags (an element in every four bytes) costs it a hundred times its size.
// Real drawings and catalogues carry far more text per tag (a path's points, a
// record's values): a 64 MiB drawing holds some hundred thousand.
constexpr std::size_t XmlTags = 1000000;

// Whether the file at the path holds at most `bound` bytes; a file whose size
// cannot be read fits (its reader then fails as for any unreadable file). Logs
// one line for a file over its bound, in the name of `function`.
bool Fits(const std::wstring& path, std::size_t bound, const char* function);
// Fits, and within XmlTags; the file is read once to count its tags (a read that
// fails leaves it to its reader, which then fails too).
bool XmlFits(const std::wstring& path, std::size_t bound, const char* function);

} // namespace PackageBounds
