#pragma once
// One item that the items-version service reports as outdated: its name, id,
// guid, type and newest version as the service gives them, and the attribute's
// JSON form once it has been read (null until then, and when it cannot be read).
#include <json/value.h>

#include "Addon/VersionedItemRecord.h"

struct VersionedItemEntry : VersionedItemRecord {
    Json::Value details;
};
