#include "DXF/Conversion/DXFTextFormatting.h"

#include <vector>

#include "Drawing/CACText.h"
#include "Library/utils.h"

namespace {

// One scan over one text.
class FormattingScan {
public:
    FormattingScan(const std::wstring& raw, std::wstring& plain, CACText* target)
        : m_raw(raw), m_plain(plain), m_target(target)
    {
    }

    void Run()
    {
        for (m_i = 0; m_i < m_raw.size(); ++m_i) {
            wchar_t c = m_raw[m_i];
            if (c == L'\\' || c == L'^') {
                if (!OpenCode())
                    return;
                c = m_raw[m_i];
            }
            if (c == L'{')
                c = OpenBrace();
            if (c == L'}' && m_group)
                CloseGroup();
            else if (c == L';' && m_code)
                CloseCode();
        }
        AppendRun(m_raw.size());
    }

private:
    // Appends the run from the pending start up to `end`.
    void AppendRun(size_t end)
    {
        if (end > m_runStart)
            m_plain.append(m_raw, m_runStart, end - m_runStart);
    }

    // A backslash or caret at the position: moves to the code letter and acts on it.
    // False when the text ends after the backslash.
    bool OpenCode()
    {
        m_code = true;
        if (m_target != nullptr)
            m_target->plainText = 0;
        AppendRun(m_i);
        if (m_i + 1 >= m_raw.size()) {
            m_runStart = m_raw.size();
            return false;
        }
        ++m_i;
        switch (m_raw[m_i]) {
        case L'P': m_plain.push_back(L'\n'); break;
        case L'L':
            if (m_target != nullptr)
                m_target->underline = 1;
            break;
        case L'f': m_font = true, m_fontLetter = m_i; break;
        case L'c': m_color = true, m_colorLetter = m_i; break;
        default: break;
        }
        m_runStart = m_i + 1;
        return true;
    }

    // A brace at the position: ends the run, opens a group before a backslash, and
    // answers the character after the brace (0 at the end), which is treated at
    // the brace's position.
    wchar_t OpenBrace()
    {
        AppendRun(m_i);
        const bool hasNext = m_i + 1 < m_raw.size();
        if (hasNext && m_raw[m_i + 1] == L'\\')
            m_code = m_group = true;
        m_runStart = m_i + 1;
        return hasNext ? m_raw[m_i + 1] : L'\0';
    }

    void CloseGroup()
    {
        m_font = m_color = m_group = false;
        AppendRun(m_i);
        m_runStart = m_i + 1;
    }

    // The characters after a code letter up to the position.
    std::wstring Parameters(size_t letter) const
    {
        return letter + 1 < m_i ? m_raw.substr(letter + 1, m_i - letter - 1) : std::wstring();
    }

    void CloseCode()
    {
        if (m_font && m_target != nullptr)
            ApplyFont(CUtils::WstringToStringUTF8(Parameters(m_fontLetter)));
        if (m_color && m_target != nullptr)
            m_target->SetColor(static_cast<int32_t>(CUtils::ToLongLong(Parameters(m_colorLetter), 10, 0)));
        m_font = m_code = false;
        m_runStart = m_i + 1;
    }

    void ApplyFont(const std::string& parameters)
    {
        const std::vector<std::string> items = CUtils::Split(parameters, '|', false, false);
        if (items.empty())
            return;
        m_target->fontFamily = items.front();
        for (size_t k = 1; k < items.size(); ++k) {
            if (items[k] == "b1")
                m_target->bold = 1;
            else if (items[k] == "i1")
                m_target->italic = 1;
        }
    }

    const std::wstring& m_raw;
    std::wstring& m_plain;
    CACText* m_target;
    size_t m_i = 0;
    size_t m_runStart = 0;
    bool m_code = false;
    bool m_group = false;
    bool m_font = false;
    bool m_color = false;
    size_t m_fontLetter = 0;
    size_t m_colorLetter = 0;
};

} // namespace

void StripTextFormatting(const std::wstring& raw, std::wstring& plain, CACText* target)
{
    FormattingScan(raw, plain, target).Run();
}
