#pragma once
// Measuring a line of text as the screen would draw it, for sizing text boxes.
// The port has no screen fonts: a font is its family and its height in whole
// units (the size as given, cut to a whole number), and every character is 0.6
// of that height wide, so that measures are the same on every machine.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "Library/DLLExport.h"

class DLLExport TextMeasurer {
public:
    // The width of every character, as a share of the font height.
    static constexpr double kCharacterWidth = 0.6;

    // The width of the text (one line, wide characters counted one each) in the
    // family at the size.
    double Measure(const std::wstring& text, const std::string& family, double size);
    // Fonts made so far, one per family and size.
    std::size_t FontCount() const { return m_fonts.size(); }

private:
    struct Font {
        std::string family;
        int height = 0;
    };
    const Font& FontFor(const std::string& family, double size);

    std::unordered_map<std::string, Font> m_fonts;
};
