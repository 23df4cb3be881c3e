/*
 * Copies a text from left to right and replaces the values that follow secret names. RedactSecrets
 * cuts out a run of name characters, asks IsSecretName about it, and depending on the separator
 * lets ValueEnd find the end of the value and Masked write the replacement. Everything else is
 * copied unchanged.
 */
#include "Text/SecretRedaction.h"

#include <cctype>

namespace {

const char* const kMask = "***";

bool IsNameChar(char c)
{
    // Hyphen and dot count, so "--api-key" and "db.password" are each one name. The cast matters
    // because isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

bool IsSecretName(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* suffix : {"token", "key", "secret", "password", "passwd"}) {
        const std::string ending = suffix;
        // Only the ending decides: "accessToken" matches, "tokenCount" does not.
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

// End of a value that starts at `start`: a bracketed or quoted value ends after its
// closing character (or at the end of the text), any other at one of `stops`.
size_t ValueEnd(const std::string& text, size_t start, const char* stops)
{
    if (start >= text.size())
        return start;
    if (text[start] == '[' || text[start] == '"') {
        const char closing = text[start] == '[' ? ']' : '"';
        // The search starts after the opening character, since a quote would otherwise find itself
        // as its own end.
        const size_t end = text.find(closing, start + 1);
        return end == std::string::npos ? text.size() : end + 1;
    }
    const size_t end = text.find_first_of(stops, start);
    return end == std::string::npos ? text.size() : end;
}

// The value with its brackets or quotes kept and its content masked.
std::string Masked(const std::string& value)
{
    // "[abc]" becomes "[***]". A value that was never closed, such as "[abc", becomes a plain
    // "***".
    if (value.size() >= 2 && (value.front() == '[' || value.front() == '"') && (value.back() == ']' || value.back() == '"'))
        return value.front() + std::string(kMask) + value.back();
    return kMask;
}

} // namespace

std::string RedactSecrets(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        if (!IsNameChar(text[position])) {
            result += text[position++];
            continue;
        }
        size_t nameEnd = position;
        while (nameEnd < text.size() && IsNameChar(text[nameEnd]))
            ++nameEnd;
        const std::string name = text.substr(position, nameEnd - position);
        result += name;
        position = nameEnd;
        // Counts the leading hyphens: "--password" gives 2. A name made of hyphens alone gives
        // npos, which has to be ruled out before substr, as that would throw.
        const size_t bare = name.find_first_not_of('-');
        if (bare == std::string::npos || !IsSecretName(name.substr(bare)) || position >= text.size())
            continue;
        size_t valueStart;
        const char* stops;
        if (text[position] == '=' || text[position] == ':') {
            result += text[position];
            valueStart = position + 1;
            stops = " \t&;\"";
        } else if (bare > 0 && (text[position] == ' ' || text[position] == '\t')) {
            // Only names with a leading hyphen get here, so "the key is" in running text stays as
            // it is. On the continue below, position still points at the blank, so the main loop
            // copies it and then examines the next option as a name of its own.
            valueStart = text.find_first_not_of(" \t", position);
            // A following option is no value: the name was a switch.
            if (valueStart == std::string::npos || text[valueStart] == '-')
                continue;
            result.append(text, position, valueStart - position);
            stops = " \t";
        } else {
            continue;
        }
        // An empty value gets no mask: "token=&x=1" comes out unchanged, while "token=abc&x=1"
        // becomes "token=***&x=1".
        const size_t valueEnd = ValueEnd(text, valueStart, stops);
        if (valueEnd > valueStart)
            result += Masked(text.substr(valueStart, valueEnd - valueStart));
        // Jumps past the original value, so it is neither copied nor searched for names.
        position = valueEnd;
    }
    return result;
}
