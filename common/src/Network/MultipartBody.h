#pragma once
// A form: named parts, each with raw bytes and a wide-text form, read from and
// written to "application/x-www-form-urlencoded" and "multipart/form-data" bodies.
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
    // before it remain.
    void ParseMultipart(const std::string& body, const std::string& boundary);
    void ParseURLEncoded(const std::string& body);

    // Multipart when a part carries header lines (a body parsed from a multipart
    // form), url-encoded otherwise; contentType receives the matching value.
    std::string Serialize(std::string& contentType) const;

private:
    void SetPart(const std::wstring& name, Part part);
    std::string SerializeMultipart(std::string& contentType) const;
    std::string SerializeURLEncoded(std::string& contentType) const;

    std::map<std::wstring, Part> m_parts;
};
