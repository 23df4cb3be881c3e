#pragma once
// The lines of the logger's console buffer (CKXLogger::GetConsoleText), for tests
// that check what was logged and at which level ("ERROR " before an error's text).
#include <sstream>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "Library/utils.h"

namespace korvex::test {

// The console's lines that hold the text.
inline std::vector<std::string> ConsoleLinesWith(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream console(CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText()));
    for (std::string line; std::getline(console, line);)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

} // namespace korvex::test
