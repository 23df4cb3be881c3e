#pragma once
// The parsed form of an X.500 name text such as "CN=Jan Novák, OU=01234,
// O=Česká komora architektů": the fields that the EAR rules of certificates read,
// and every key and value pair in the order written.
#include <string>
#include <utility>
#include <vector>

struct DistinguishedName {
    std::wstring cn;
    std::wstring o;
    // Every "OU", in order.
    std::vector<std::wstring> organisationalUnits;
    std::wstring title;
    std::wstring serialNumber;
    std::wstring givenName;
    std::wstring surname;
    // Every pair, in order, with the key as written.
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
};
