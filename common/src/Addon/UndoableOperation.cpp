/*
 * Defines the interface's virtual destructor outside the class, in one place.
 */
#include "Addon/UndoableOperation.h"

UndoableOperation::~UndoableOperation() = default;
