#pragma once
// English texts of the host's error codes, for the exceptions that report a
// failed host call: the code and its text go into a KXException. The texts are
// kept exactly as the add-ons have always reported them. Both add-ons compile
// this source.
#include <map>
#include <string>

#include "GS/GSTypes.h"

class APIErrorTexts {
public:
    APIErrorTexts();

    // The code's text; "Unknown error code." for a code the table lacks.
    std::string GetText(Int32 code) const;

private:
    std::map<Int32, std::string> m_texts;
};
