#pragma once
// Attribute definitions that release their handles when they go: whatever an
// attempt allocated or the host handed out is freed on every path.
#include "Api/AttributeTypes.h"
#include "Api/HostFunctionList.h"

struct ScopedDefinition : API_AttributeDef {
    ScopedDefinition() = default;
    ~ScopedDefinition() { ACAPI_DisposeAttrDefsHdls(this); }
    ScopedDefinition(const ScopedDefinition&) = delete;
    ScopedDefinition& operator=(const ScopedDefinition&) = delete;
};

struct ScopedDefinitionExt : API_AttributeDefExt {
    ScopedDefinitionExt() = default;
    ~ScopedDefinitionExt() { ACAPI_DisposeAttrDefsHdlsExt(this); }
    ScopedDefinitionExt(const ScopedDefinitionExt&) = delete;
    ScopedDefinitionExt& operator=(const ScopedDefinitionExt&) = delete;
};
