/*
 * Installs the manager that keeps IFC definitions in module data, and does its loading and
 * storing. Install and Uninstall keep g_installed in step with the library, and a static object
 * reads that flag at unload. Storing is a read, a replacement of one block and a write, so the
 * other blocks of the module data are kept.
 */
#include "Ifc/IFCDefinitionManagerAC.h"

#include <memory>

#include "Api/ErrorCodes.h"
#include "Config/KXLogger.h"
#include "Settings/ModuleData.h"
#include "UserData/IFCDefinitionManagerException.h"
#include "UserData/KorvexUserData.h"

namespace KorvexBase {

namespace {

constexpr char kIfcBlock[] = "IFC";

// Whether a manager of this add-on is installed. The library may outlive the
// add-on's code, so the manager goes when the add-on is unloaded.
bool g_installed = false;

// Its destructor runs with those of the add-on's other statics; the flag keeps it from removing a
// manager when this add-on has none installed.
struct UninstallAtUnload {
    ~UninstallAtUnload()
    {
        if (g_installed)
            IFCDefinitionManager::Deinitialize();
    }
} g_uninstallAtUnload;

const GS::UniString& UnnamedModuleData()
{
    static const GS::UniString name;
    return name;
}

// Makes the target's "IFC" block a copy of the source's (empty when it has none).
void CopyIfcBlock(KorvexUserData& source, KorvexUserData& target)
{
    // Cleared first, so that old attributes and children do not mix with the copied ones.
    target.ClearData(kIfcBlock);
    TiXmlElement& copy = target.GetData(kIfcBlock);
    if (!source.HasData(kIfcBlock))
        return;
    const TiXmlElement& original = source.GetData(kIfcBlock);
    for (const TiXmlAttribute* attribute = original.FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        copy.SetAttribute(attribute->Name(), attribute->Value());
    // InsertEndChild adds a clone, so the source keeps its own nodes.
    for (const TiXmlNode* child = original.FirstChild(); child != nullptr; child = child->NextSibling())
        copy.InsertEndChild(*child);
}

} // namespace

bool IFCDefinitionManagerAC::Install()
{
    auto manager = std::make_unique<IFCDefinitionManagerAC>();
    try {
        RegisterManager(manager.get());
    } catch (const IFCDefinitionManagerException& error) {
        KX_LOG_AS(true, "IFCDefinitionManagerAC::Install", "The installed manager stays: {0}", error.what());
        return false;
    }
    // Ownership is given up only after the registration succeeded; when it throws, the unique_ptr
    // deletes the refused manager.
    manager.release();
    g_installed = true;
    return true;
}

void IFCDefinitionManagerAC::Uninstall()
{
    IFCDefinitionManager::Deinitialize();
    g_installed = false;
}

int IFCDefinitionManagerAC::LoadIFCDefinitions(KorvexUserData& data)
{
    return ReadModuleData(UnnamedModuleData(), data);
}

int IFCDefinitionManagerAC::PersistIFCDefinitions(KorvexUserData& data)
{
    KorvexUserData stored;
    const GSErrCode read = ReadModuleData(UnnamedModuleData(), stored);
    // Only missing data may start from a default document. Any other read error returns before the
    // write, which would otherwise replace data that could not be read.
    if (read == APIERR_NOMODULEDATA)
        stored.MakeDefault();
    else if (read != NoError)
        return read;
    CopyIfcBlock(data, stored);
    return WriteModuleData(UnnamedModuleData(), stored);
}

} // namespace KorvexBase
