/*
 * Gives the abstract authenticator's virtual destructor its one out-of-line definition.
 */
#include "Network/WebAuthenticator.h"

WebAuthenticator::~WebAuthenticator() = default;
