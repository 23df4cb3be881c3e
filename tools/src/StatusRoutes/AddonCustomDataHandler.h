#pragma once
// The tools add-on's side of "project_data" and "addon_data". "project_data" of
// type "file" reads or writes a file beside the open project file, named like it
// with the module in place of its extension; of type "user_data" it reads or
// stores a named block of project data that the base add-on keeps ("format=json"
// through the user-data document's JSON form, else the text as it is).
// "addon_data" of type "user_data" first checks that the host can read the
// add-on's preferences. Everything else is the base's. The base runs both on the
// host's main thread.
//
// The file beside the project never replaces the project itself: a module equal to
// the project file's extension, in any letter case, is refused (400 "Illegal
// module name"). The file is written beside its place and moved there, so a link
// planted at its place is replaced, never followed.
#include <string>

#include "Addon/CustomDataHandler.h"
#include "GS/GSTypes.h"

class KorvexUserData;

class AddonCustomDataHandler : public CustomDataHandler {
public:
    // What storing answers for a JSON body that is no JSON.
    static constexpr GSErrCode InvalidJsonBody = -6489;

    AddonCustomDataHandler(AddonBase& addon, const std::string& addonIdentifier);

    void HandleProjectData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
        const std::string* body) override;
    void HandleAddonData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
        const std::string* body) override;

private:
    void HandleProjectFile(HTTPRequest& request, const std::wstring& module, const std::string* body);
    void HandleProjectUserData(HTTPRequest& request, const std::wstring& module, const std::string* body);
};

// The add-on's preferences that the host keeps, read into the document (made
// default on a failure): 0, the document's read result, or the host's code.
GSErrCode ReadAddonPreferences(KorvexUserData& out);

// The file beside the project file for the module: the project file's extension
// (within its name; none: "." appended) replaced by the module. False when the
// module equals that extension (ignoring letter case).
bool ProjectSiblingPath(const std::wstring& projectFile, const std::wstring& module, std::wstring& path);
