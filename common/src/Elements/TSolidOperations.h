#pragma once
// The solid-element operations of an element record: the elements that operate on
// it and the elements it operates on.
#include <vector>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TSolidInfo.h"
#include "Library/DLLExport.h"

class DLLExport TSolidOperations : public IJsonDeSerializable {
public:
    // "operators" and "targets", each only when its list is not empty.
    void ToJson(Json::Value& out) const override;
    // A present "operators" (or "targets") replaces the list, each element read over
    // a default operation; an absent one leaves the list as it was.
    void FromJson(const Json::Value& in) override;

    std::vector<TSolidInfo> operators;
    std::vector<TSolidInfo> targets;
};
