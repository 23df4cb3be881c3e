#include "Platform/TextMeasurement.h"

#include "Library/utils.h"

const TextMeasurer::Font& TextMeasurer::FontFor(const std::string& family, double size)
{
    const std::string key = family + CUtils::FromDouble(size);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end())
        found = m_fonts.emplace(key, Font{family, static_cast<int>(size)}).first;
    return found->second;
}

double TextMeasurer::Measure(const std::wstring& text, const std::string& family, double size)
{
    const Font& font = FontFor(family, size);
    return static_cast<double>(text.size()) * kCharacterWidth * font.height;
}
