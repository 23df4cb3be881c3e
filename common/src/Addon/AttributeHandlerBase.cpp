#include "Addon/AttributeHandlerBase.h"

AttributeHandlerBase::~AttributeHandlerBase() = default;
