#pragma once
// The JSON that a peer program (ezdxf, ogr2ogr) wrote into a file.
#include <filesystem>
#include <sstream>

#include <json/json.h>

#include "support/TempDir.h"

namespace korvex::test {

inline Json::Value ReadJsonFile(const std::filesystem::path& path)
{
    Json::Value root;
    std::istringstream in(ReadFile(path));
    in >> root;
    return root;
}

} // namespace korvex::test
