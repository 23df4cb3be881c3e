/*
 * Supplies the refusal that operations without an override fall back on.
 */
#include "Addon/IElementHandler.h"

#include "Diagnostics/exceptions.h"

IElementHandler::~IElementHandler() = default;

void IElementHandler::ThrowNotSupported()
{
    throw KXException(0, "Operation is not supported");
}
