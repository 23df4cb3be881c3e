/*
 * The constructors tag each value with a kind chosen by overload and store it in one eight-byte
 * union. The union does not know which member was written, so a reader checks Kind first and then
 * calls the accessor that fits it. The four text kinds hold only an address, so the text or string
 * object must outlive every use of the record.
 */
#pragma once
// One argument of a message: its kind and its value or address. Owns nothing.
#include <cstdint>
#include <string>

class TFormatArg {
public:
    enum FormatArgKind : int32_t {
        // Add-ons build these records with their own copies of the constructors, so existing
        // numbers must keep their meaning.
        EArgSigned = 0,
        EArgUnsigned = 1,
        EArgDouble = 2,
        EArgBool = 3,
        EArgCString = 4,
        EArgCWString = 5,
        EArgString = 6,
        EArgWString = 7,
        EArgNone = 8,
    };

    TFormatArg() : m_kind(EArgNone) { m_value.u = 0; }
    TFormatArg(int value) : m_kind(EArgSigned) { m_value.i = value; }
    TFormatArg(long value) : m_kind(EArgSigned) { m_value.i = value; }
    TFormatArg(long long value) : m_kind(EArgSigned) { m_value.i = value; }
    TFormatArg(unsigned int value) : m_kind(EArgUnsigned) { m_value.u = value; }
    TFormatArg(unsigned long value) : m_kind(EArgUnsigned) { m_value.u = value; }
    TFormatArg(unsigned long long value) : m_kind(EArgUnsigned) { m_value.u = value; }
    // The address is kept as an unsigned number, so formatting prints it in decimal.
    TFormatArg(const void* pointer) : m_kind(EArgUnsigned) { m_value.u = reinterpret_cast<uintptr_t>(pointer); }
    TFormatArg(double value) : m_kind(EArgDouble) { m_value.d = value; }
    TFormatArg(long double value) : m_kind(EArgDouble) { m_value.d = static_cast<double>(value); }
    TFormatArg(bool value) : m_kind(EArgBool) { m_value.u = value ? 1 : 0; }
    TFormatArg(const char* text) : m_kind(EArgCString) { m_value.p = text; }
    TFormatArg(const wchar_t* text) : m_kind(EArgCWString) { m_value.p = text; }
    TFormatArg(const std::string& text) : m_kind(EArgString) { m_value.p = &text; }
    TFormatArg(const std::wstring& text) : m_kind(EArgWString) { m_value.p = &text; }

    int32_t Kind() const { return m_kind; }
    int64_t Signed() const { return m_value.i; }
    uint64_t Unsigned() const { return m_value.u; }
    double Double() const { return m_value.d; }
    // Only the low byte counts: 1 reads as true, 0x100 as false.
    bool Bool() const { return (m_value.u & 0xFF) != 0; }
    const void* Address() const { return m_value.p; }

private:
    int32_t m_kind;
    union {
        int64_t i;
        uint64_t u;
        double d;
        const void* p;
    } m_value;
};
