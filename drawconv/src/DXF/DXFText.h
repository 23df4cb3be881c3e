#pragma once
// Texts of DXF files, whatever program wrote them: valid UTF-8 is read as UTF-8,
// anything else as Windows-1250. The file's code-page header variable plays no
// part, nor does the system's ANSI code page, so that a name decodes alike in the
// tables, the blocks and the entities.
#include <string>

std::wstring DecodeDxfText(const char* text);
