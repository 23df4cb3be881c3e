#pragma once
// Two small data stores of the web interface: "addon_data", files of the add-on
// in its own folder of the user data folder, and "project_data", which the host
// side of a subclass supplies (the base refuses it). The query keys "type" (the
// kind of store; the file store's is "file") and "module" (the name of the data,
// for the file store a file name) say what is meant. A POST writes its body, any
// other method reads.
//
// Files are streamed back in blocks of 65,536 bytes through a chunked answer,
// never read whole. The file is opened where the request is handled and sent by
// the thread that serves it: a handler on the host's main thread leaves the
// sending to the server's worker. Every refusal is a bare status with a reason
// text.
//
// Only regular files are read: anything else at a module's name (a FIFO, which
// would hold the open until a writer came, a device) is answered as unreadable.
// A write waits a few seconds at most for the lock of the file's folder that
// another process holds, and not past a stop (Files/FolderUpdateLock.h), and then
// fails. The add-on's folder is its user's alone (mode 0700), as the user data
// folder is.
#include <string>

#include "Library/DLLExport.h"
#include "Network/MHTTPRequestHandler.h"

class AddonBase;

class DLLExport CustomDataHandler : public MHTTPRequestHandler {
public:
    static constexpr size_t BlockSize = 65536;

    // Throws KXError when the identifier is no valid folder name; routes are
    // registered only once it passed.
    CustomDataHandler(AddonBase* owner, const std::string& addonIdentifier);
    ~CustomDataHandler() override;
    CustomDataHandler(const CustomDataHandler&) = delete;
    CustomDataHandler& operator=(const CustomDataHandler&) = delete;

    void HandleRequest(HTTPRequest& request) override;

    // body: the POST body, null for a read.
    virtual void HandleProjectData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
        const std::string* body);
    virtual void HandleAddonData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
        const std::string* body);

protected:
    // Streams the file as the answer; a missing file answers an empty 200.
    void RespondWithFileContent(HTTPRequest& request, const std::wstring& path);

private:
    AddonBase* m_owner;
    std::wstring m_identifier;
};
