#pragma once
// Log lines of the CUtils functions, written under the public name of the function
// ("CUtils::RenameFileKX") rather than the name of the class that implements it.
#include "Config/KXLogger.h"

#define KX_UTILS_LOG(isError, function, ...) \
    CKXLogger::Log((isError), __FILE__, __LINE__, (function), TFormatPackage(__VA_ARGS__))
