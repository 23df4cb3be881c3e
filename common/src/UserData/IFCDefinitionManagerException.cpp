/*
 * Keeps the message in the exception itself, so what() stays valid while it lives.
 */
#include "UserData/IFCDefinitionManagerException.h"

#include <utility>

IFCDefinitionManagerException::IFCDefinitionManagerException(std::string message) : m_message(std::move(message))
{
}

const char* IFCDefinitionManagerException::what() const noexcept
{
    return m_message.c_str();
}
