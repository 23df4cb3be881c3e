// Reading a DXF file into its sections: the file's bytes are read once, up to the
// size measured when it was opened, and the values of the stored pairs are cut out
// of them in place.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Config/KXLogger.h"
#include "DXF/DXFNumbers.h"
#include "DXF/DXFReader.h"
#include "Files/NativePath.h"
#include "Platform/FileReads.h"
#include "Platform/LargeBlocks.h"
#include "Addon/MKXProgressListener.h"

namespace {

constexpr const char* kFunction = "CDXFReader::ReadFileToSections";
constexpr int64_t kLinesPerReport = 10000;
// What the binary form of the format puts first.
constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// The lines of a byte block, ended at LF, CR or CR LF, counted as they are taken.
class LineCursor {
public:
    LineCursor(char* begin, char* end) : m_cursor(begin), m_begin(begin), m_end(end) {}

    // The next line, [begin, lineEnd) with *lineEnd its line end (or the NUL after the
    // block); false when no line is left.
    bool Next(char*& begin, char*& lineEnd)
    {
        if (m_cursor == m_end)
            return false;
        begin = m_cursor;
        char* p = LineEnd(m_cursor);
        lineEnd = p;
        if (p != m_end)
            m_cursor = (*p == '\r' && p + 1 != m_end && p[1] == '\n') ? p + 2 : p + 1;
        else
            m_cursor = p;
        ++m_lines;
        return true;
    }
    int64_t Lines() const { return m_lines; }
    size_t Offset() const { return static_cast<size_t>(m_cursor - m_begin); }

private:
    // The first CR or LF from `from` on, or the block's end: two library scans,
    // which outrun a byte-by-byte loop on lines of any length.
    char* LineEnd(char* from) const
    {
        const size_t left = static_cast<size_t>(m_end - from);
        auto* lf = static_cast<char*>(std::memchr(from, '\n', left));
        char* limit = lf != nullptr ? lf : m_end;
        auto* cr = static_cast<char*>(std::memchr(from, '\r', static_cast<size_t>(limit - from)));
        return cr != nullptr ? cr : limit;
    }

    char* m_cursor;
    char* m_begin;
    char* m_end;
    int64_t m_lines = 0;
};

int32_t SaturatedLine(int64_t line)
{
    return line > 2147483647 ? 2147483647 : static_cast<int32_t>(line);
}

bool StartsWith(const char* value, std::string_view prefix)
{
    return std::strncmp(value, prefix.data(), prefix.size()) == 0;
}

// The pairs a section of a file of `size` bytes usually holds, never more than
// the `left` bytes from its start can hold: a pair takes at least three bytes (a
// digit and two line ends).
size_t UsualPairs(int section, size_t size, size_t left)
{
    size_t pairs = 0;
    switch (section) {
    case DXFSection::Header:
    case DXFSection::Classes:
        pairs = 500;
        break;
    case DXFSection::ThumbnailImage:
        pairs = 500 + size / 1000;
        break;
    case DXFSection::Entities:
        pairs = size / 10;
        break;
    case DXFSection::Objects:
    case DXFSection::Blocks:
        pairs = size / 1000;
        break;
    default:
        break;
    }
    return std::min(pairs, left / 3 + 1);
}

// One pass over the lines: the pairs of known sections are stored.
class SectionScan {
public:
    SectionScan(LineCursor& lines, TDXFSections& sections, MKXProgressListener* listener, size_t fileSize)
        : m_lines(lines), m_sections(sections), m_listener(listener), m_fileSize(fileSize)
    {
    }

    // Reads a pair; its value ends in a NUL in place. False when the block ends
    // before the pair is whole.
    bool ReadPair(TDXFPair& pair)
    {
        char* begin = nullptr;
        char* end = nullptr;
        if (!m_lines.Next(begin, end))
            return false;
        pair.code = DxfInt(std::string_view(begin, static_cast<size_t>(end - begin)));
        if (!m_lines.Next(begin, end))
            return false;
        *end = '\0';
        pair.value = begin;
        pair.lineNumber = SaturatedLine(m_lines.Lines());
        return true;
    }

    int Run()
    {
        TDXFPair pair;
        while (ReadPair(pair)) {
            if (StartsWith(pair.value, "EOF"))
                break;
            if (pair.code != 0 || !StartsWith(pair.value, "SECTION"))
                continue;
            TDXFPair name;
            if (!ReadPair(name))
                break;
            const int index = CDXFReader::GetSectionIndex(name.value);
            if (name.code != 2)
                continue;
            if (index < 0) {
                KX_LOG_AS(true, kFunction, "DXFReader found unknown section: {0}", index);
                if (!ReadPair(pair))
                    break;
                continue;
            }
            if (!StoreSection(index))
                return kDxfCancelled;
        }
        return kDxfRead;
    }

private:
    // Stores pairs up to the ENDSEC and where their text lies; false when the
    // listener cancels.
    bool StoreSection(int index)
    {
        TDXFPairList& list = m_sections.pairs[index];
        TDXFTextRange& text = m_sections.texts[index].emplace_back();
        text.begin = text.end = m_lines.Offset();
        // Room is made when a section is met, so that a file without it sets up
        // nothing for it.
        if (list.empty())
            list.reserve(UsualPairs(index, m_fileSize, m_fileSize - std::min(m_fileSize, text.begin)));
        TDXFPair pair;
        while (ReadPair(pair)) {
            text.end = m_lines.Offset();
            if (pair.code == 0 && StartsWith(pair.value, "ENDSEC"))
                return true;
            list.push_back(pair);
            if (!ReportProgress())
                return false;
        }
        return true;
    }

    bool ReportProgress()
    {
        const int64_t quotient = m_lines.Lines() / kLinesPerReport;
        if (m_listener == nullptr || quotient == m_lastQuotient)
            return true;
        m_lastQuotient = quotient;
        return m_listener->SetProgressValue(static_cast<double>(m_lines.Offset()), static_cast<double>(m_fileSize), 0.0);
    }

    LineCursor& m_lines;
    TDXFSections& m_sections;
    MKXProgressListener* m_listener;
    size_t m_fileSize;
    // Per read, so that two reads in a row report alike.
    int64_t m_lastQuotient = 0;
};

// Reads at most `size` bytes of the file into a fresh buffer with a NUL after
// them; false when the file cannot be read.
bool ReadBytes(FILE* file, size_t size, TDXFSections& sections)
{
    sections.buffer.clear();
    sections.buffer.resize(size + 1);
    const size_t read = std::fread(sections.buffer.data(), 1, size, file);
    if (std::ferror(file) != 0)
        return false;
    sections.buffer.resize(read + 1);
    sections.buffer.back() = '\0';
    return true;
}

// The size of the open file, measured once: the file is shared with writers and
// may grow while it is read. False when it is larger than a drawing may be.
bool MeasuredSize(FILE* file, size_t& size)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || static_cast<uint64_t>(status.st_size) > Platform::FileBounds::DrawingBytes)
        return false;
    size = static_cast<size_t>(status.st_size);
    return true;
}

} // namespace

int CDXFReader::ReadFileToSections(const std::wstring& path, TDXFSections& sections, MKXProgressListener* listener)
{
    for (auto& list : sections.pairs)
        list.clear();
    for (auto& texts : sections.texts)
        texts.clear();
    sections.releasedPairs.fill(nullptr);
    sections.releasedText.fill(0);
    // Only a regular file has a size to measure (a folder or a pipe has none).
    FILE* file = Platform::OpenRegularStream(NativePath(path), "rb");
    if (file == nullptr)
        return kDxfCannotOpen;
    size_t size = 0;
    const bool read = MeasuredSize(file, size) && ReadBytes(file, size, sections);
    std::fclose(file);
    if (!read)
        return kDxfCannotOpen;
    char* bytes = sections.buffer.data();
    const size_t length = sections.buffer.size() - 1;
    if (std::string_view(bytes, length).starts_with(kBinarySentinel)) {
        KX_LOG_AS(true, kFunction, "DXFReader cannot read binary DXF: {0}", path);
        return kDxfBinary;
    }
    LineCursor lines(bytes, bytes + length);
    return SectionScan(lines, sections, listener, size).Run();
}

void TDXFSections::ReleaseBefore(int section, const TDXFPair& next)
{
    // Blocks smaller than a large block come from the heap, whose pages are shared.
    // Each call gives back from where the last one ended (a page boundary), so a
    // page is given back once.
    const TDXFPairList& list = pairs[section];
    // A pair before the last call's is in memory given back already.
    if (&next < list.data() || &next >= list.data() + list.size() || &next < releasedPairs[section])
        return;
    if (list.capacity() * sizeof(TDXFPair) >= Platform::kLargeBlockMapped) {
        const void* from = releasedPairs[section] != nullptr ? releasedPairs[section] : list.data();
        const void* to = Platform::LargeBlockPageStart(&next);
        if (from < to)
            Platform::ReleaseLargeBlockPages(const_cast<void*>(from), const_cast<void*>(to));
        releasedPairs[section] = std::max(from, to);
    }
    if (buffer.capacity() < Platform::kLargeBlockMapped)
        return;
    const size_t upTo = static_cast<size_t>(Platform::LargeBlockPageStart(next.value) - buffer.data());
    for (const TDXFTextRange& text : texts[section]) {
        const size_t from = std::max(text.begin, releasedText[section]);
        const size_t to = std::min(text.end, upTo);
        if (from < to)
            Platform::ReleaseLargeBlockPages(buffer.data() + from, buffer.data() + to);
    }
    releasedText[section] = std::max(releasedText[section], upTo);
}
