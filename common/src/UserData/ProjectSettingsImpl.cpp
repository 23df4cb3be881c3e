/*
 * Keeps named settings as text in the store and converts numbers on the way in and out. Getters
 * and setters call the host's LoadProperties before they touch the store, which they reach through
 * the view from GetProperties. Writes meet in StoreText, whose result tells whether the text
 * changed; only then is PropertiesChanged called, once per public call, so that storing an equal
 * value notes nothing. The factory pointer is shared by the whole process.
 */
#include "UserData/ProjectSettingsImpl.h"

#include <atomic>
#include <climits>

#include <json/value.h>

#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"
#include "UserData/UserDataXml.h"

namespace {

// Atomic, so that registering a factory on one thread while another makes a handle is no data
// race.
std::atomic<ProjectSettingsImpl::Factory> g_factory{nullptr};

// The text with each wide character cut to its low 8 bits.
std::string Narrowed(const std::wstring& text)
{
    // ASCII characters pass unchanged, which is all that the text of a number needs.
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        narrow[i] = static_cast<char>(text[i] & 0xFF);
    return narrow;
}

} // namespace

ProjectSettingsImpl::ProjectSettingsImpl() = default;

ProjectSettingsImpl::~ProjectSettingsImpl() = default;

void ProjectSettingsImpl::RegisterFactory(Factory factory)
{
    g_factory.store(factory);
}

ProjectSettingsImpl::Factory ProjectSettingsImpl::RegisteredFactory()
{
    return g_factory.load();
}

std::wstring ProjectSettingsImpl::GetProperty(const std::string& name)
{
    LoadProperties();
    return m_store.GetProperties().GetUniquePropertyValue(name.c_str(), std::wstring());
}

double ProjectSettingsImpl::GetPropertyAsDouble(const std::string& name, double defaultValue)
{
    const std::string text = Narrowed(GetProperty(name));
    // The test comes first because the conversion falls back to 0.0, which could not be told from
    // a stored zero.
    return CUtils::IsRealNumber(text.c_str()) ? CUtils::ToDouble(text.c_str(), false, 0.0) : defaultValue;
}

int ProjectSettingsImpl::GetPropertyAsInt(const std::string& name, int defaultValue)
{
    const std::string text = Narrowed(GetProperty(name));
    if (!CUtils::IsIntegerNumber(text.c_str()))
        return defaultValue;
    const long long value = CUtils::ToLongLong(text.c_str(), 10, 0);
    // Reading 64 bits first makes values beyond int visible: 3000000000 gives the default instead
    // of wrapping to -1294967296.
    return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : defaultValue;
}

bool ProjectSettingsImpl::StoreText(const std::string& name, const std::string& text)
{
    return m_store.GetProperties().SetUniquePropertyValue(name.c_str(), text, false);
}

bool ProjectSettingsImpl::SetProperty(const std::string& name, const std::wstring& value)
{
    // Checked before loading and storing, so a bad name throws with the store untouched.
    UserDataXml::RequireReadableName(name);
    LoadProperties();
    const bool changed = StoreText(name, KXXMLUtils::WcharToUtf8(value));
    if (changed)
        PropertiesChanged();
    return changed;
}

bool ProjectSettingsImpl::SetProperty(const std::string& name, int value)
{
    return SetProperty(name, std::to_wstring(value));
}

bool ProjectSettingsImpl::SetProperty(const std::string& name, double value)
{
    // The fixed form shows the binary value: 0.1 is stored as 0.10000000000000001.
    return SetProperty(name, KXXMLUtils::Utf8ToWchar(UserDataXml::FixedSeventeenDecimals(value).c_str()));
}

void ProjectSettingsImpl::SetProperties(const TiXmlElement& element)
{
    LoadProperties();
    bool changed = false;
    // StoreText stands left of the || so that it runs for each child; the other way round, the
    // first change would skip storing the rest.
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        changed = StoreText(child->ValueStr(), KXXMLUtils::GetElementTextValue(child, "")) || changed;
    if (changed)
        PropertiesChanged();
}

void ProjectSettingsImpl::DumpPropertiesToJSON(Json::Value& out)
{
    LoadProperties();
    // Drops what the caller had in out, and makes an empty store give an empty object, not null.
    out = Json::Value(Json::objectValue);
    const KorvexXMLProperties properties = m_store.GetProperties();
    static_cast<const KorvexXMLUniqueProperties&>(properties).ToJson(out);
}

bool ProjectSettingsImpl::LoadPropertiesFromJSON(const Json::Value& in)
{
    LoadProperties();
    if (!in.isObject())
        return false;
    // Names get a pass of their own because a check inside the storing loop could throw with half
    // the members already stored.
    for (auto member = in.begin(); member != in.end(); ++member)
        if (!member->isArray() && !member->isObject())
            UserDataXml::RequireReadableName(member.name());
    bool changed = false;
    // Scalars are stored in their string form: true becomes "true", and null becomes the empty
    // text.
    for (auto member = in.begin(); member != in.end(); ++member)
        if (!member->isArray() && !member->isObject())
            changed = StoreText(member.name(), member->asString()) || changed;
    if (changed)
        PropertiesChanged();
    return changed;
}
