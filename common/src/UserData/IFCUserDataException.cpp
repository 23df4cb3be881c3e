/*
 * Keeps the message inside the exception, so what() stays valid during its lifetime.
 */
#include "UserData/IFCUserDataException.h"

#include <utility>

IFCUserDataException::IFCUserDataException(std::string message) : m_message(std::move(message))
{
}

const char* IFCUserDataException::what() const noexcept
{
    return m_message.c_str();
}
