#pragma once
// Builds small localisation databases for tests: the language and string tables
// with the columns the localisation manager reads.
#include <filesystem>
#include <string>
#include <vector>

namespace korvex::test {

struct TestLanguage {
    int id;
    std::string fullCode;
    std::string shortCode;
    std::string displayName;
    int windowsId;
    std::string osxId;
};

struct TestString {
    std::string key;
    int language; // TestLanguage::id
    std::string value;
};

// Creates (or replaces) the database file with these rows.
void CreateLocalizationDb(const std::filesystem::path& file, const std::vector<TestLanguage>& languages,
    const std::vector<TestString>& strings);

// Runs statements on a database file; throws std::runtime_error with SQLite's text
// when one fails.
void ExecuteSql(const std::filesystem::path& file, const std::string& sql);

// The first column of every row of a query, as text ("NULL" for NULL).
std::vector<std::string> QueryColumn(const std::filesystem::path& file, const std::string& sql);

} // namespace korvex::test
