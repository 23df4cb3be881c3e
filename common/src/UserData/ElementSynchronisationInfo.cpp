/*
 * Holds how one element follows a parent element, and moves these settings between an XML block,
 * JSON and the fields. FromXml replaces the settings as a whole, with defaults for what the block
 * lacks, while SetFromJson changes just the members it is given. ToXml writes into an existing
 * block and reuses the elements it finds there. FromXml also decides from the block's target
 * whether the settings apply to this element, and IsEnabled depends on that result.
 */
#include "UserData/ElementSynchronisationInfo.h"

#include <json/value.h>

#include "Formats/JsonUtils.h"
#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"
#include "UserData/UserDataXml.h"

namespace {

constexpr char kTarget[] = "Target";
constexpr char kPositionOffset[] = "PositionOffset";
constexpr char kSyncPosition[] = "SyncPosition";
constexpr char kPositionReference[] = "PositionReference";
// Indexed by EPositionMode, so the order must follow its enumerators. The same texts serve XML and
// JSON.
constexpr const char* kModeTexts[] = {"no", "cartesian", "plane"};

ElementSynchronisationInfo::EPositionMode ModeFromText(const std::string& text)
{
    if (text == kModeTexts[ElementSynchronisationInfo::EPositionCartesian])
        return ElementSynchronisationInfo::EPositionCartesian;
    if (text == kModeTexts[ElementSynchronisationInfo::EPositionPlane])
        return ElementSynchronisationInfo::EPositionPlane;
    // An empty or unknown text switches position synchronisation off.
    return ElementSynchronisationInfo::EPositionNo;
}

int ReferenceFromText(const std::string& text)
{
    if (text == "exterior")
        return ElementSynchronisationInfo::kReferenceExterior;
    if (text == "interior")
        return ElementSynchronisationInfo::kReferenceInterior;
    if (text == "center")
        return ElementSynchronisationInfo::kReferenceCenter;
    // An unknown text gets a code of its own, so it stays distinguishable from the three valid
    // references.
    return ElementSynchronisationInfo::kReferenceUnrecognised;
}

// Reads the fields of one block.
class BlockReader {
public:
    // Keeps a reference, so the block must outlive the reader. Each getter passes the default for
    // a missing element: an empty text, 0 or 0.0.
    explicit BlockReader(const TiXmlElement& block) : m_block(block) {}

    const TiXmlElement* Child(const char* name) const { return KXXMLUtils::FirstChildElement(&m_block, name); }
    std::string Text(const char* name) const { return KXXMLUtils::GetElementTextValue(Child(name), ""); }
    // A flag is set when its text reads as a non-zero integer ("true" does not).
    bool Flag(const char* name) const { return KXXMLUtils::GetElementLongValue(Child(name), 0) != 0; }
    double Real(const char* name) const { return KXXMLUtils::GetElementDoubleValue(Child(name), 0.0); }

private:
    const TiXmlElement& m_block;
};

// Writes the fields of one block, finding or appending each element.
class BlockWriter {
public:
    // The methods are const but do change the document, through the referenced block. Even Child
    // appends the element if it is not there yet.
    explicit BlockWriter(TiXmlElement& block) : m_block(block) {}

    TiXmlElement* Child(const char* name) const { return &UserDataXml::FindOrCreateChild(m_block, name); }
    void Text(const char* name, const char* text) const { KXXMLUtils::SetElementText(Child(name), text, false); }
    void Flag(const char* name, bool value) const { Text(name, value ? "1" : "0"); }
    void Real(const char* name, double value) const { KXXMLUtils::SetElementDoubleValue(Child(name), value); }

private:
    TiXmlElement& m_block;
};

// The flag's member read as jsoncpp's integer, when present.
void ReadFlag(const Json::Value& in, const char* name, bool& flag)
{
    // Starting from the current flag leaves it as it is when the member is missing. Any non-zero
    // integer sets it.
    int value = flag ? 1 : 0;
    JsonUtils::ReadMember(in, name, value);
    flag = value != 0;
}

// A template, so that it serves any id type with a Set method. A missing member keeps the id,
// while an empty text is passed on to Set.
template <typename Id>
void ReadId(const Json::Value& in, const char* name, Id& id)
{
    if (in.isMember(name))
        id.Set(in[name].asString());
}

} // namespace

ElementSynchronisationInfo::ElementSynchronisationInfo(const TiXmlElement& block, const std::string& id)
{
    // The id must be set before FromXml, which compares it with the block's target.
    elementId.Set(id);
    FromXml(block);
}

void ElementSynchronisationInfo::FromXml(const TiXmlElement& block)
{
    const BlockReader read(block);
    const std::string target = read.Text(kTarget);
    // A block without a target is meant for any element. With the target "A", it applies to
    // element "A" and not to "B". The remaining fields are read in either case, so they are filled
    // even when the block does not apply.
    applies = target.empty() || target == static_cast<const char*>(elementId);
    parent.Set(read.Text("Parent"));
    positionOrigin = read.Real("PositionOrigin");
    headingOffset = read.Real("HeadingOffset");
    inclinationOffset = read.Real("InclinationOffset");
    // The offset is a single element with the three coordinates as attributes, unlike the other
    // values, which are element texts.
    const TiXmlElement* offset = read.Child(kPositionOffset);
    positionOffset.x = KXXMLUtils::GetAttributeDoubleValue(offset, "x", 0.0);
    positionOffset.y = KXXMLUtils::GetAttributeDoubleValue(offset, "y", 0.0);
    positionOffset.z = KXXMLUtils::GetAttributeDoubleValue(offset, "z", 0.0);
    positionMode = ModeFromText(read.Text(kSyncPosition));
    syncHeading = read.Flag("SyncHeading");
    syncInclination = read.Flag("SyncInclination");
    syncFloor = read.Flag("SyncFloor");
    syncParentMirror = read.Flag("SyncParentMirror");
    flippedMirror = read.Flag("FlippedMirror");
    // XML stores the reference as its number, whereas the position mode is stored as text.
    positionReference = KXXMLUtils::GetElementIntValue(read.Child(kPositionReference), 0);
    syncExistence = read.Flag("SyncExistence");
    syncLength = read.Flag("SyncLength");
    syncHeight = read.Flag("SyncHeight");
    positionOriginZ = read.Real("PositionOriginZ");
    preserveType = read.Flag("PreserveType");
    preservedType.Set(read.Text("PreservedType"));
    syncLengthParam.Set(read.Text("SyncLengthParam"));
    syncHeightParam.Set(read.Text("SyncHeightParam"));
    syncTopTexture = read.Flag("SyncTopTexture");
}

// Writes the fields in the form FromXml reads. Elements of the block that are not named here stay
// untouched. The applies flag is not written, because FromXml derives it from the target.
void ElementSynchronisationInfo::ToXml(TiXmlElement& block) const
{
    const BlockWriter write(block);
    if (elementId)
        write.Text(kTarget, elementId);
    else
        KXXMLUtils::RemoveChildElementsByName(&block, kTarget);
    write.Text("Parent", parent);
    write.Flag("SyncHeading", syncHeading);
    write.Flag("SyncInclination", syncInclination);
    write.Flag("SyncFloor", syncFloor);
    write.Flag("SyncParentMirror", syncParentMirror);
    write.Flag("SyncExistence", syncExistence);
    write.Flag("SyncLength", syncLength);
    write.Flag("SyncHeight", syncHeight);
    KXXMLUtils::SetElementIntValue(write.Child(kPositionReference), positionReference);
    // The mode is used as an index, so a value outside the enumeration is written as "no" instead
    // of reaching past the table.
    const bool knownMode = positionMode >= EPositionNo && positionMode <= EPositionPlane;
    write.Text(kSyncPosition, kModeTexts[knownMode ? positionMode : EPositionNo]);
    write.Real("HeadingOffset", headingOffset);
    write.Real("InclinationOffset", inclinationOffset);
    write.Real("PositionOrigin", positionOrigin);
    write.Real("PositionOriginZ", positionOriginZ);
    write.Flag("FlippedMirror", flippedMirror);
    write.Flag("PreserveType", preserveType);
    write.Text("PreservedType", preservedType);
    TiXmlElement* offset = write.Child(kPositionOffset);
    offset->SetAttribute("x", CUtils::FromDouble(positionOffset.x));
    offset->SetAttribute("y", CUtils::FromDouble(positionOffset.y));
    offset->SetAttribute("z", CUtils::FromDouble(positionOffset.z));
    write.Text("SyncLengthParam", syncLengthParam);
    write.Text("SyncHeightParam", syncHeightParam);
    write.Flag("SyncTopTexture", syncTopTexture);
}

// Applies a partial update: members that are missing keep their fields. The element id and the
// applies flag are not read from JSON, so an update cannot move the settings to another element.
void ElementSynchronisationInfo::SetFromJson(const Json::Value& in)
{
    // jsoncpp's isMember requires an object or null, so other input is turned away here and
    // changes nothing.
    if (!in.isObject())
        return;
    ReadId(in, "parent", parent);
    ReadFlag(in, "sync_heading", syncHeading);
    ReadFlag(in, "sync_inclination", syncInclination);
    ReadFlag(in, "sync_floor", syncFloor);
    ReadFlag(in, "sync_parent_mirror", syncParentMirror);
    ReadFlag(in, "sync_existence", syncExistence);
    ReadFlag(in, "sync_length", syncLength);
    ReadFlag(in, "sync_height", syncHeight);
    ReadFlag(in, "flipped_mirror", flippedMirror);
    ReadFlag(in, "preserve_type", preserveType);
    ReadFlag(in, "sync_top_texture", syncTopTexture);
    // A missing member keeps the mode, but an unknown text sets it to EPositionNo.
    if (in.isMember("sync_position"))
        positionMode = ModeFromText(in["sync_position"].asString());
    JsonUtils::ReadMember(in, "heading_offset", headingOffset);
    JsonUtils::ReadMember(in, "inclination_offset", inclinationOffset);
    JsonUtils::ReadMember(in, "position_origin", positionOrigin);
    JsonUtils::ReadMember(in, "position_origin_z", positionOriginZ);
    // The coordinates are updated one by one: an offset with just "x" leaves y and z as they are.
    if (in.isMember("position_offset")) {
        const Json::Value& offset = in["position_offset"];
        JsonUtils::ReadMember(offset, "x", positionOffset.x);
        JsonUtils::ReadMember(offset, "y", positionOffset.y);
        JsonUtils::ReadMember(offset, "z", positionOffset.z);
    }
    ReadId(in, "preserved_type", preservedType);
    ReadId(in, "sync_length_param", syncLengthParam);
    ReadId(in, "sync_height_param", syncHeightParam);
    if (in.isMember("position_reference")) {
        const Json::Value& reference = in["position_reference"];
        // Takes both forms, the text ("exterior", "interior", "center") and the number that ToXml
        // stores. A number is taken over without a range check.
        positionReference = reference.isString() ? ReferenceFromText(reference.asString()) : reference.asInt();
    }
}

// Tells whether there is anything to synchronise. A block for another element counts as disabled
// whatever its flags say. The mirror flags are not part of the test, so syncParentMirror or
// flippedMirror alone does not enable it, and neither do offsets without a flag or a position
// mode.
bool ElementSynchronisationInfo::IsEnabled() const
{
    return applies &&
        (syncHeading || positionMode != EPositionNo || syncFloor || syncInclination || syncExistence || syncLength ||
            syncHeight || preserveType || syncTopTexture);
}
