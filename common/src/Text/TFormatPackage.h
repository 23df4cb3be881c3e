/*
 * Copies the records of a message and its arguments into one value that can later be rendered as
 * narrow or wide text. The copied records still point at the caller's strings, so ToString and
 * ToWString must run while those strings are alive. Each constructor fills the array from the
 * front and sets the count to match, and formatting reads exactly that many entries.
 */
#pragma once
// A message with up to eight arguments for the placeholders "{0}" to "{7}".
// A plain value: building one allocates nothing; formatting happens in ToString
// and ToWString.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"
#include "Text/TFormatArg.h"
#include "Text/TMessage.h"

class DLLExport TFormatPackage {
public:
    // Raising this changes the size of a record shared with add-ons.
    static constexpr int MaxArgs = 8;

    TFormatPackage(const TMessage& message) : m_message(message), m_count(0) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0) : m_message(message), m_args{a0}, m_count(1) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1)
        : m_message(message), m_args{a0, a1}, m_count(2) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2)
        : m_message(message), m_args{a0, a1, a2}, m_count(3) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
        const TFormatArg& a3)
        : m_message(message), m_args{a0, a1, a2, a3}, m_count(4) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
        const TFormatArg& a3, const TFormatArg& a4)
        : m_message(message), m_args{a0, a1, a2, a3, a4}, m_count(5) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
        const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5)
        : m_message(message), m_args{a0, a1, a2, a3, a4, a5}, m_count(6) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
        const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5, const TFormatArg& a6)
        : m_message(message), m_args{a0, a1, a2, a3, a4, a5, a6}, m_count(7) {}
    TFormatPackage(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
        const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5, const TFormatArg& a6, const TFormatArg& a7)
        : m_message(message), m_args{a0, a1, a2, a3, a4, a5, a6, a7}, m_count(8) {}

    // Later arguments also act on text inserted by earlier ones: the message "{0}" with the
    // arguments "{1}" and 5 gives "5".
    std::string ToString() const;
    std::wstring ToWString() const;

    const TMessage& Message() const { return m_message; }
    // The index is not checked and must lie in 0 to MaxArgs - 1; entries from Count() upward have
    // the kind EArgNone.
    const TFormatArg& Arg(int index) const { return m_args[index]; }
    int32_t Count() const { return m_count; }

private:
    TMessage m_message;
    TFormatArg m_args[MaxArgs];
    // Four bytes plus four of padding, which make up the last 8 in the asserted size of 152.
    int32_t m_count;
};
