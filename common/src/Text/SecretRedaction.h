#pragma once
// Hides the values of secret parameters in texts that go to a log: command lines
// and URLs.
#include <string>

#include "Library/DLLExport.h"

// Every value of a parameter whose name ends in "token", "key", "secret",
// "password" or "passwd" (ASCII letters in any case) becomes "***". Recognised
// forms: name=value (the value ends at a blank, '&' or ';', or is enclosed in
// [...] or "..."), name:value, and -name value / --name value.
DLLExport std::string RedactSecrets(const std::string& text);
