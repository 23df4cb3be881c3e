#pragma once
// A URL held as wide-text parts: protocol, server, port, path ("local part"),
// fragment and query parameters, with the percent-encoding and decoding functions
// of the system. Wire forms are UTF-8 with percent-encoding.
#include <map>
#include <string>

#include "Library/DLLExport.h"

class MultipartBody;

class DLLExport URI {
public:
    using Parameters = std::map<std::wstring, std::wstring>;

    // Each parses the text and never fails; a C string is taken as UTF-8.
    URI(const char* text = "");
    URI(const std::string& text);
    URI(const std::wstring& text);

    const std::wstring& GetProtocol() const { return m_protocol; }
    const std::wstring& GetServer() const { return m_server; }
    int GetPort() const { return m_port; }
    const std::wstring& GetLocalPart() const { return m_localPart; }
    const std::wstring& GetFragment() const { return m_fragment; }
    const Parameters& GetParameters() const { return m_parameters; }

    // False when the key is missing (the output stays untouched). The number forms
    // answer true only for a value that reads as a number other than 0.
    bool GetParameter(const std::wstring& key, std::wstring& value) const;
    bool GetParameter(const std::wstring& key, int& value) const;
    bool GetParameter(const std::wstring& key, long long& value) const;
    bool GetParameter(const std::wstring& key, double& value) const;
    // Replaces the body's parts by the parameters.
    void GetParameters(MultipartBody& body) const;

    void SetParameter(const std::wstring& key, const std::wstring& value);
    void SetParameters(const Parameters& parameters, bool replaceAll);
    void SetHostPort(int port) { m_port = port; }
    void SetLocalPart(const std::wstring& localPart) { m_localPart = localPart; }

    // Same port, protocol, server and local part; query and fragment do not count.
    bool HostEquals(const URI& other) const;
    // True when the URI names a server.
    bool IsRelative() const { return !m_server.empty(); }

    // "server[:port]"; empty without a server.
    std::string SerializeServerPart() const;
    // "/path[?query][#fragment]".
    std::string SerializeAddressPart() const;
    std::string ToString() const;

    // Percent-encodes every byte except letters, digits and "-._~" (and the blank
    // when keepSpaces is set).
    static std::string UrlEncode(const std::string& text, bool keepSpaces);
    // The UTF-8 form of the text, encoded with the blank.
    static std::string UrlEncode(const std::wstring& text);
    // Percent-decoding into bytes; "+" stays "+".
    static std::string UrlDecode8(const std::string& text);
    // Percent-decoding of wide text; decoded UTF-8 sequences become their characters.
    static std::wstring UrlDecode(const std::wstring& text);
    static std::wstring UrlDecode(const std::string& text);

private:
    void ParseUtf8(const std::string& text);
    void ParseWide(const std::wstring& text);
    void ParseAfterServer(std::wstring rest);
    void SetServerPart(const std::wstring& serverPart);
    void ParseQuery(const std::wstring& query);

    std::wstring m_protocol;
    std::wstring m_server;
    int m_port = -1;
    std::wstring m_localPart;
    std::wstring m_fragment;
    Parameters m_parameters;
};
