#pragma once
// Switches the process (C and C++ global locale) to an installed locale with a
// decimal comma for the lifetime of the object, and back afterwards. Tests skip
// when none is installed.
#include <clocale>
#include <locale>
#include <string>

namespace korvex::test {

class ScopedDecimalCommaLocale {
public:
    ScopedDecimalCommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        const char* candidates[] = {"de_DE.UTF-8", "cs_CZ.UTF-8", "de_DE.utf8", "cs_CZ.utf8", "fr_FR.UTF-8"};
        for (const char* name : candidates) {
            if (const char* active = std::setlocale(LC_ALL, name)) {
                m_previousGlobal = std::locale::global(std::locale(active));
                m_active = true;
                return;
            }
        }
    }
    ~ScopedDecimalCommaLocale()
    {
        if (m_active)
            std::locale::global(m_previousGlobal);
        std::setlocale(LC_ALL, m_previous.c_str());
    }
    ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;

    bool Active() const { return m_active; }

private:
    std::string m_previous;
    std::locale m_previousGlobal;
    bool m_active = false;
};

} // namespace korvex::test
