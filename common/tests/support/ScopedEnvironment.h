#pragma once
// Sets (or removes) an environment variable for the lifetime of the object and
// restores the previous state afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace korvex::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(const std::string& name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* previous = std::getenv(name.c_str()))
            m_previous = previous;
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ~ScopedEnvironment()
    {
        if (m_previous)
            setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace korvex::test
