#pragma once
// A form: named parts, each with raw bytes and a wide-text form, read from and
// written to "application/x-www-form-urlencoded" and "multipart/form-data" bodies.
// A multipart boundary has 1 to MaxBoundaryLength characters (RFC 2046); a body
// announced with a longer one is no form, so that a client cannot have each
// search for the boundary cost as much as its length.
#include <cstddef>
#include <map>
#include <string>

#include "Library/DLLExport.h"
#include "Network/HTTPHeaders.h"

class DLLExport MultipartBody {
public:
    struct Part {
        // The part's own header lines; empty for parts added in code and for
        // url-encoded fields.
        HTTPHeaders head;
        std::string data;
        std::wstring text;
    };

    static constexpr size_t MaxBoundaryLength = 70;

    MultipartBody() = default;
    ~MultipartBody() = default;

    // A part whose data is the text in UTF-8.
    void AddPart(const std::wstring& name, const std::wstring& text);
    // A part whose text is each byte widened as a signed 16-bit unit (0x80 to 0xFF
    // become U+FF80 to U+FFFF).
    void AddPart(const std::wstring& name, const std::string& data);

    // The part's text or bytes; empty when there is no such part.
    const std::wstring& GetPart(const std::wstring& name) const;
    const std::string& GetPartData(const std::wstring& name) const;
    // The part's text as a number; the default when it is missing or not exactly a number.
    double GetPartAsDouble(const std::wstring& name, double defaultValue) const;
    bool HasPart(const std::wstring& name) const;
    void Clear();

    // Each replaces the parts; malformed input ends the parse, the parts read
    // before it remain. A boundary that is empty or too long gives no parts.
    void ParseMultipart(const std::string& body, const std::string& boundary);
    void ParseURLEncoded(const std::string& body);
    // Replaces the parts by those of a message body of the form that the head's
    // Content-Type names: url-encoded, or multipart with a boundary of 1 to
    // MaxBoundaryLength characters. False, the parts unchanged, for any other body.
    bool ParseForm(const HTTPHeaders& head, const std::string& body);

    // Multipart when a part carries header lines (a body parsed from a multipart
    // form), url-encoded otherwise; contentType receives the matching value.
    std::string Serialize(std::string& contentType) const;

private:
    void SetPart(const std::wstring& name, Part part);
    std::string SerializeMultipart(std::string& contentType) const;
    std::string SerializeURLEncoded(std::string& contentType) const;

    std::map<std::wstring, Part> m_parts;
};
