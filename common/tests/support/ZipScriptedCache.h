#pragma once
// An authentication cache for zip tests that answers from a script and records
// what the archive asked and told it.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Zip/MZipAuthentizationCache.h"

namespace korvex::test {

// A cache that answers from a script of (answer, password) pairs, repeating the
// last one, and records what it was told.
class ScriptedCache : public MZipAuthentizationCache {
public:
    std::vector<std::pair<int, std::wstring>> answers{{1, L"secret"}};
    int encryption = 4;
    std::string salt; // the salt to hand out; empty: leave the offered one
    int asked = 0;
    std::vector<std::wstring> askedNames;
    std::vector<std::wstring> accepted;

    int GetPassword(MZipDataSecurityProvider*, const std::wstring& name, unsigned, bool, std::wstring& password) override
    {
        const auto& answer = answers[std::min<size_t>(static_cast<size_t>(asked), answers.size() - 1)];
        ++asked;
        askedNames.push_back(name);
        password = answer.second;
        return answer.first;
    }
    void FillSalt(std::string& offered) override
    {
        if (!salt.empty())
            offered = salt;
    }
    int GetEncryption(MZipDataSecurityProvider*, const std::wstring&) override { return encryption; }
    void PasswordAccepted(MZipDataSecurityProvider*, const std::wstring& name, const std::wstring&) override
    {
        accepted.push_back(name);
    }
};

} // namespace korvex::test
