#pragma once
// "temp/(path*)": the web interface lists, reads (whole or a range), describes and
// deletes what lies in the host's temporary folder for add-ons (its special
// folder 7), the base folder. Requests run on the server's worker threads and
// touch no host function.
//
// Every request stays inside the base folder: the path, with every link
// resolved, must be the base folder (resolved too) or lie below it, so that
// neither ".." nor a link leads out; a deletion works on the entry itself, and
// removes links, never what they point to. Without a base folder every request is
// refused. A refusal answers 500 with the JSON exception answer and InvalidPath.
// Deleting the base folder empties it and keeps it.
#include <string>

#include "Network/MHTTPRequestHandler.h"

class AddonBase;

class TempHandler : public MHTTPRequestHandler {
public:
    static constexpr const char* InvalidPath = "Invalid path parameter";
    // The most data bytes of a chunk of a streamed file.
    static constexpr std::size_t ChunkSize = 65529;

    // Registers the route for the worker threads, then asks the host for its folder.
    explicit TempHandler(AddonBase& addon);
    ~TempHandler() override;
    TempHandler(const TempHandler&) = delete;
    TempHandler& operator=(const TempHandler&) = delete;

    void HandleRequest(HTTPRequest& request) override;

    // Empty when the host could not tell it.
    const std::wstring& GetBaseFolder() const { return m_baseFolder; }

private:
    // Where a request points: `target` with every link resolved, `entry` with the
    // last part as named. Throws KXException InvalidPath unless both lie inside.
    struct Place {
        std::wstring base;
        std::wstring target;
        std::wstring entry;
    };
    Place Locate(const std::wstring& path) const;
    void ListOrDeleteFolder(HTTPRequest& request, const Place& place);
    void HandleFile(HTTPRequest& request, const Place& place);

    AddonBase& m_addon;
    std::wstring m_baseFolder;
};

// The host's special folder 7 as a wide path; empty when the host cannot tell it.
std::wstring HostTemporaryFolder();
