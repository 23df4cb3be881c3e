#pragma once
// The exception of the IFC definition manager (IFCDefinitionManager.h): a request
// refused or failed, or a second manager registered. Carries its message; thrown
// by value.
#include <exception>
#include <string>

#include "Library/DLLExport.h"

class DLLExport IFCDefinitionManagerException : public std::exception {
public:
    explicit IFCDefinitionManagerException(std::string message);

    const char* what() const noexcept override;

private:
    std::string m_message;
};
