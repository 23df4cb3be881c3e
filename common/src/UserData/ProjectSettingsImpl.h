#pragma once
// The named values of a host project, kept as the unique properties of a
// user-data document (one element per setting, its text the value), over four
// operations that each host implements: loading the values from the host, noting
// a change so that it is written back, giving the project's origin offset and
// forgetting the loaded state.
//
// Each host registers a factory of its implementation; every ProjectSettings
// handle asks it for a new object, so one object is one unit of work on the
// settings. No operation locks: an object belongs to one thread.
#include <string>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"
#include "UserData/KorvexUserData.h"

namespace Json {
class Value;
}

class DLLExport ProjectSettingsImpl : public KXHookedObject {
public:
    using Factory = ProjectSettingsImpl* (*)();
    // Stores the process-wide factory; a later call replaces it, null makes the
    // next handle install the default factory. Live handles keep their objects.
    static void RegisterFactory(Factory factory);

    // The setting's text; empty when there is none.
    std::wstring GetProperty(const std::string& name);
    // The setting read as a number when its text starts with one (0.0 when only
    // its start is a number, as in "2.5 m"); else the default.
    double GetPropertyAsDouble(const std::string& name, double defaultValue);
    // The setting when its text is an optional sign and digits within the int range
    // (0 when it overflows 64 bits); else the default.
    int GetPropertyAsInt(const std::string& name, int defaultValue);
    // Stores the text (an int in decimal, a real as "%.17Lf") and notes the change;
    // true when the stored text changed. An empty name or one that cannot stand in
    // the stored document throws KXException.
    bool SetProperty(const std::string& name, const std::wstring& value);
    bool SetProperty(const std::string& name, int value);
    bool SetProperty(const std::string& name, double value);
    // Each child element of the element sets the setting of its name to its text;
    // the change is noted once.
    void SetProperties(const TiXmlElement& element);
    // out becomes an object of every setting as a JSON string.
    void DumpPropertiesToJSON(Json::Value& out);
    // Sets every member whose value is not an array or object to its JSON string
    // form; the change is noted once; true when any value changed. A member name
    // that cannot stand in the stored document throws KXException before anything
    // changes.
    bool LoadPropertiesFromJSON(const Json::Value& in);

    // Fills the store from the host the first time in the object's life, and again
    // after InvalidateProperties.
    virtual void LoadProperties() = 0;
    // Notes that the store changed, so that it is written back to the host when the
    // object is destroyed.
    virtual void PropertiesChanged() = 0;
    // The offset of the project's origin; false when the host cannot give it.
    virtual bool GetProjectOffset(Point3DKX& offset) = 0;
    virtual void InvalidateProperties() = 0;

protected:
    ProjectSettingsImpl();
    // Host implementations write the store back here when it was changed.
    virtual ~ProjectSettingsImpl();

    KorvexUserData m_store;

private:
    friend class ProjectSettings;
    static Factory RegisteredFactory();
    bool StoreText(const std::string& name, const std::string& text);
};
