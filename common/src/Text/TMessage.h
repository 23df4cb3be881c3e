#pragma once
// The text of a message: its kind and the address of a C string or string object.
// Owns nothing: the caller keeps the text alive while the record is used.
#include <cstdint>
#include <string>

class TMessage {
public:
    enum MessageKind : int32_t {
        EMsgCString = 0,
        EMsgCWString = 1,
        EMsgString = 2,
        EMsgWString = 3,
    };

    TMessage(const char* text) : m_kind(EMsgCString), m_text(text) {}
    TMessage(const wchar_t* text) : m_kind(EMsgCWString), m_text(text) {}
    TMessage(const std::string& text) : m_kind(EMsgString), m_text(&text) {}
    TMessage(const std::wstring& text) : m_kind(EMsgWString), m_text(&text) {}

    int32_t Kind() const { return m_kind; }
    const void* Text() const { return m_text; }

private:
    int32_t m_kind;
    const void* m_text;
};
