#pragma once
// One value bound to a "?" placeholder of a database statement: NULL, an integer,
// a real or a UTF-8 text. Values are always bound, never written into the
// statement text.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

class DBValue {
public:
    DBValue() = default; // NULL
    DBValue(int value) : m_value(static_cast<int64_t>(value)) {}
    DBValue(int64_t value) : m_value(value) {}
    DBValue(double value) : m_value(value) {}
    DBValue(std::string value) : m_value(std::move(value)) {}
    DBValue(const char* value) : m_value(std::string(value)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }
    const int64_t* Integer() const { return std::get_if<int64_t>(&m_value); }
    const double* Real() const { return std::get_if<double>(&m_value); }
    const std::string* Text() const { return std::get_if<std::string>(&m_value); }

private:
    std::variant<std::monostate, int64_t, double, std::string> m_value;
};
