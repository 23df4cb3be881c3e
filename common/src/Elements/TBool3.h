#pragma once
// A three-state boolean held in one 32-bit integer: false, true, or unset.
#include <cstdint>

enum TBool3Values : int32_t { EBool3False = 0, EBool3True = 1, EBool3Unset = 2 };

class TBool3 {
public:
    TBool3(const TBool3&) = default;
    TBool3& operator=(const TBool3&) = default;
    TBool3(TBool3Values value) : m_value(value) {}
    TBool3(bool value) : m_value(value ? EBool3True : EBool3False) {}

    bool IsSet() const { return m_value != EBool3Unset; }
    // True only for the set value true.
    explicit operator bool() const { return m_value == EBool3True; }
    bool operator==(const TBool3& other) const = default;

private:
    int32_t m_value;
};
