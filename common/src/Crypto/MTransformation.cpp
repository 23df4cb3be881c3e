/*
 * Gives the abstract stream transformation interface its defaulted virtual destructor, defined out
 * of line.
 */
#include "Crypto/MTransformation.h"

MTransformation::~MTransformation() = default;
