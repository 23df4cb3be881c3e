/*
 * Defines the handler's virtual destructor out of line, which anchors the class's vtable here.
 */
#include "Network/MHTTPRequestHandler.h"

MHTTPRequestHandler::~MHTTPRequestHandler() = default;
