#pragma once
// The exception of the IFC property model (IFCUserData and its views), carrying
// its message. Always thrown by value; catch it by reference.
#include <exception>
#include <string>

#include "Library/DLLExport.h"

class DLLExport IFCUserDataException : public std::exception {
public:
    explicit IFCUserDataException(std::string message);

    const char* what() const noexcept override;

private:
    std::string m_message;
};
