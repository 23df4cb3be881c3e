#pragma once
// The project sent to the building-material partner: exported as IFC into the
// project's temporary folder, decorated with the suite's quantity and property
// sets, packed with the quantities report into a zip beside it, and handed to the
// partner's upload page of the web interface ("project/upload/" and the zip's
// name in Base64). The export runs only once the person has answered, in the
// settings, whether they are a contractual partner. Main thread.
#include <string>

class AddonBase;

class PartnerIfcExport {
public:
    // The setting that must be "on" or "off" for the export to run.
    static constexpr const char* kPartnerSetting = "torva_is_contractual_partner";
    // Codes carried out by KXException besides the host's.
    static constexpr int kNotConfigured = -101;
    static constexpr int kTranslatorMissing = -100;

    explicit PartnerIfcExport(AddonBase& addon) : m_addon(addon) {}

    // Raises KXException: kNotConfigured without the setting, 0 when the person
    // cancelled the host's export, the host's code when it failed, and whatever
    // the decoration raises.
    void ExportAndUpload();
    // A new IFC file of the project written by the host at 1:100 on the floor plan
    // (scale and database restored afterwards), under a random name of eight
    // letters and digits in the project's temporary folder; raises as above.
    std::wstring ExportIfcToTemporaryFile();

    // The upload page's tool path for the zip's file name (Base64 of its UTF-8).
    static std::string UploadToolPath(const std::wstring& zipName);

private:
    AddonBase& m_addon;
};
