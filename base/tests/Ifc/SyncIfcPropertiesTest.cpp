// The IFC properties of walls kept in step with their composite's "IFC" block:
// forced after new elements, decided per element after changes (the default
// rule, the customised-property question, the conflict question once per batch),
// and a failing write that leaves the element's user data as it was.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "DG/DialogScript.h"
#include "support/SettingsFixture.h"

using namespace korvex::test;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

// The scripted answers name the buttons by their texts; without a localisation
// database a key's text is its own name.
constexpr char kDesync[] = "STR_DESYNC";
constexpr char kKeepSynced[] = "STR_KEEP_SYNCED";
constexpr char kDerive[] = "STR_DERIVE";
constexpr char kCustomizedQuestion[] = "STR_CUSTOMIZED_IFC_PROPERTY_DETECTED_QUESTION";
constexpr char kConflictQuestion[] = "STR_DECTED_CUSTOMIZED_IFC_PROPERTY_QUESTION";
constexpr char kTitle[] = "STR_IFC_SYNC_TITLE";
constexpr char kRemember[] = "STR_IFC_REMEMBER_OPTION";

// The three arguments are spliced in as raw markup, so they must already be valid XML text. The
// value type's name is IfcLabel whatever the primitive is, so a real such as Load still carries
// it.
std::string Single(const char* name, const char* primitive, const char* value)
{
    return std::string("<IFCProperty Type='SingleValue'><Name>") + name + "</Name><IFCValueType PrimitiveType='" +
           primitive + "'><Name>IfcLabel</Name></IFCValueType><NominalValue>" + value + "</NominalValue></IFCProperty>";
}

// `unique` lands inside Properties/Unique and `blocks` inside CustomProperties, both unescaped.
// Either may be empty or hold several elements, which lets a test place the synced index in one
// and the IFC blocks in the other.
std::string UserData(const std::string& unique, const std::string& blocks)
{
    return "<KorvexUserData version=\"1.0\"><Properties><Unique>" + unique + "</Unique></Properties><CustomProperties>" +
           blocks + "</CustomProperties></KorvexUserData>";
}

std::string Composite(const std::string& properties)
{
    return UserData("", "<IFC><IFCPropertySet><Name>Pset_K</Name>" + properties + "</IFCPropertySet></IFC>");
}

std::vector<std::string> TextsOf(const std::vector<DG::ShownItem>& items)
{
    std::vector<std::string> texts;
    for (const DG::ShownItem& item : items)
        texts.push_back(item.text);
    return texts;
}

// Version 1 is the one the add-on reads; the test of unreadable data raises it to 2. The flags
// match those expected on a wall whose user data the sync itself created.
HostProject::StoredData Stored(const std::string& text)
{
    HostProject::StoredData data;
    data.version = 1;
    data.platformSign = 0x5757;
    data.flags = 12;
    data.bytes = text;
    return data;
}

// Both walls start on composite 5 (Fire=REI60, Load=2.5). Composite 7 shares Fire with another
// value, lacks Load and adds Acoustic, so a move from 5 to 7 covers a changed, a dropped and a new
// property at once.
class SyncIfcProperties : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Seven composites are added so that indices 5 and 7 exist; SetComposite dereferences the
        // attribute it looks up, so this loop has to come first.
        for (int i = 1; i <= 7; ++i)
            m_builder.AddComposite("C" + std::to_string(i), {});
        SetComposite(5, Composite(Single("Fire", "string", "REI60") + Single("Load", "real", "2.5")));
        SetComposite(7, Composite(Single("Fire", "string", "REI90") + Single("Acoustic", "integer", "40")));
        m_wall = AddWall(5);
        m_other = AddWall(5);
        // The script is reached through static calls and so outlives a fixture. Clearing it keeps
        // dialogs and scripted answers of an earlier test out of this one.
        DG::DialogScript::Reset();
    }

    // Replaces the composite's whole user data in the builder's project, so the tests call it
    // before Open.
    void SetComposite(Int16 index, const std::string& text)
    {
        m_builder.Get().FindAttribute(Host::CompositeAttribute, index)->userData[kBaseId] = Stored(text);
    }

    API_Guid AddWall(Int16 composite)
    {
        Host::WallData wall;
        wall.structure = Host::CompositeStructure;
        wall.composite = composite;
        return m_builder.AddWall(wall);
    }

    // Replaces m_answers at every call. The add-on's answers hold one entry before and one after
    // those of the elements: one wall gives three codes with its own in the middle, two walls give
    // four.
    void Send(Host::ElementEvent event, const std::vector<API_Guid>& elements)
    {
        Host().SendElementEvents(event, elements);
        m_answers = Host().Notifications().ElementAnswers(Host().Find("KorvexBase")->Token());
    }

    // Answers the open project's live element, so the tests can change a wall behind the add-on's
    // back; nothing is synced until an event is sent. The id must exist, as the lookup's result is
    // dereferenced.
    HostProject::ProjectElement& Element(const API_Guid& guid) { return *Project().FindElement(guid); }

    // The element's IFC property values as "name=text", in order.
    std::vector<std::string> Values(const API_Guid& guid)
    {
        // Only the nominal value's text is read. Numbers, lists, bounds and references have to be
        // checked on the record itself.
        std::vector<std::string> values;
        for (const HostProject::ElementIfcProperty& record : Element(guid).ifcPropertyRecords)
            values.push_back(record.property.head.propertyName.ToUtf8() + "=" + record.property.nominalValue.text.ToUtf8());
        return values;
    }

    std::string UserDataOf(const API_Guid& guid)
    {
        // An absent entry and an entry without bytes both come out as an empty string.
        auto found = Element(guid).userData.find(kBaseId);
        return found == Element(guid).userData.end() ? std::string() : found->second.bytes.value_or("");
    }

    // The user edits the property's value on the element.
    void Edit(const API_Guid& guid, const char* name, const char* text)
    {
        // Only the text changes; the value's numeric members keep what the sync wrote. A name the
        // element does not carry changes nothing, and no event is sent.
        for (HostProject::ElementIfcProperty& record : Element(guid).ifcPropertyRecords)
            if (record.property.head.propertyName.ToUtf8() == name)
                record.property.nominalValue.text = GS::UniString::FromUtf8(text);
    }

    // Runs the sync for one element through the add-on's exported probe, without any notification.
    // That makes `force` and `ask` free to choose, which an element event does not allow.
    GSErrCode SyncAlone(const API_Guid& guid, bool force, bool ask)
    {
        using Probe = GSErrCode (*)(const API_Guid*, bool, bool);
        // The cast is unchecked, so the Probe type has to stay equal to the exported function's
        // signature.
        auto probe = reinterpret_cast<Probe>(Host().Find("KorvexBase")->Symbol("KorvexBaseSyncIfcProbe"));
        return probe(&guid, force, ask);
    }

    // The questions' texts of every dialog shown: its visible static texts other
    // than the header (the title) and the check box's label.
    std::vector<std::string> ShownTexts()
    {
        // A text qualifies only if it starts with "STR_" (rfind at position 0 is a prefix test).
        // For a conflict dialog the title and the remember label drop out, which leaves just the
        // question; texts from several dialogs are joined in the order shown.
        std::vector<std::string> texts;
        for (const DG::ShownDialog& dialog : DG::DialogScript::Shown())
            for (const DG::ShownItem& item : dialog.items)
                if (item.kind == DG::ItemKind::LeftText && item.visible && item.text.rfind("STR_", 0) == 0 &&
                    item.text != dialog.title && item.text != kRemember)
                    texts.push_back(item.text);
        return texts;
    }

    // The visible items of that kind of the first dialog shown, in order.
    std::vector<DG::ShownItem> Visible(DG::ItemKind kind)
    {
        std::vector<DG::ShownItem> items;
        // The named vector keeps the dialogs alive during the loop; before C++23 a range-for over
        // a member of a temporary would not. at(0) throws when no dialog was shown, so callers
        // check that first where it is in doubt.
        const std::vector<DG::ShownDialog> shown = DG::DialogScript::Shown();
        for (const DG::ShownItem& item : shown.at(0).items)
            if (item.kind == kind && item.visible)
                items.push_back(item);
        return items;
    }

    HostProject::ProjectBuilder m_builder;
    API_Guid m_wall;
    API_Guid m_other;
    std::vector<GSErrCode> m_answers;
};

} // namespace

// ElementNew forces the sync: the wall has no flags yet, and both properties of composite 5 are
// written and flagged 1 with no answer scripted.
TEST_F(SyncIfcProperties, ANewElementGetsEveryPropertyFlaggedWithoutAQuestion)
{
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    EXPECT_THAT(m_answers, ElementsAre(0, 0, 0));
    EXPECT_THAT(Values(m_wall), ElementsAre("Fire=REI60", "Load=2.5"));
    const API_IFCProperty& fire = Element(m_wall).ifcPropertyRecords[0].property;
    EXPECT_EQ(fire.head.propertySetName.ToUtf8(), "Pset_K");
    EXPECT_EQ(fire.head.propertyType, Host::IfcSingleValue);
    EXPECT_EQ(fire.nominalValue.primitiveType, Host::IfcString);
    // The value is stored as text and also parsed by its primitive type, so "2.5" must arrive as
    // the number 2.5 as well.
    EXPECT_EQ(Element(m_wall).ifcPropertyRecords[1].property.nominalValue.real, 2.5);
    const std::string data = UserDataOf(m_wall);
    EXPECT_THAT(data, HasSubstr("<IFCSyncedComposite>5</IFCSyncedComposite>"));
    // The pattern leaves the start of the tag open and matches its end plus the flag: 1 means the
    // property follows the composite, 0 that it is the user's own.
    EXPECT_THAT(data, HasSubstr("Fire>1<"));
    EXPECT_THAT(data, HasSubstr("Load>1<"));
    EXPECT_EQ(Element(m_wall).userData.at(kBaseId).flags, 12u);
    EXPECT_THAT(DG::DialogScript::Shown(), IsEmpty());
}

TEST_F(SyncIfcProperties, AnElementThatDoesNotSyncFromAttributesIsNeverTouched)
{
    // Both routes are tried, the forced one of a new element and the deciding one of a changed
    // element. Comparing the whole text also catches a rewrite that would only reformat the data.
    const std::string off = UserData("", "<IFCProperties SyncFromAttributes=\"0\"/>");
    m_builder.Get().FindElement(m_wall)->userData[kBaseId] = Stored(off);
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    Send(Host::ElementChanged, {m_wall});
    EXPECT_THAT(Values(m_wall), IsEmpty());
    EXPECT_EQ(UserDataOf(m_wall), off);
}

TEST_F(SyncIfcProperties, TheDecisionPerChangedElement)
{
    // A null answer means no dialog may appear, while "" means one appears and is closed. The two
    // must not be swapped, since the number of dialogs shown is checked against this field.
    struct Row {
        const char* name;
        bool edit;           // the user changed a synced property
        Int16 composite;     // the composite after the change
        const char* rule;    // "DEFAULT_IFC_SYNC_OP", null for none
        const char* answer;  // the customised-property question's button, "" to close it, null when none is expected
        std::vector<std::string> values;
        const char* fireFlag;
    };
    // Closing differs from desync only in the flag: both leave Fire=user, but closing keeps
    // Fire>1< and desync writes Fire>0<. In the last two rows Fire was edited too, yet the move to
    // composite 7 follows the rule without a question, so Fire becomes REI90, Load goes and
    // Acoustic comes.
    const Row rows[] = {
        {"unchanged: the default rule 1 re-applies", false, 5, nullptr, nullptr, {"Fire=REI60", "Load=2.5"}, "Fire>1<"},
        {"unchanged with rule 4: left alone", false, 5, "4", nullptr, {"Fire=REI60", "Load=2.5"}, "Fire>1<"},
        {"changed, keep synced", true, 5, nullptr, kKeepSynced, {"Fire=REI60", "Load=2.5"}, "Fire>1<"},
        {"changed, desync", true, 5, nullptr, kDesync, {"Fire=user", "Load=2.5"}, "Fire>0<"},
        {"changed, question closed", true, 5, nullptr, "", {"Fire=user", "Load=2.5"}, "Fire>1<"},
        {"changed with rule 5, question still asked", true, 5, "5", kDesync, {"Fire=user", "Load=2.5"}, "Fire>0<"},
        {"another composite: the default rule", true, 7, nullptr, nullptr, {"Fire=REI90", "Acoustic=40"}, "Fire>1<"},
        {"another composite with rule 2", true, 7, "2", nullptr, {"Fire=REI90", "Acoustic=40"}, "Fire>1<"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The builder is copied before Open and put back at the end of the row, so each row starts
        // from walls without properties or user data.
        HostProject::ProjectBuilder builder = m_builder;
        Open(m_builder);
        Send(Host::ElementNew, {m_wall});
        // The rule is set after the forced first sync, so it can only bear on the change that
        // follows.
        if (row.rule != nullptr)
            Setting("DEFAULT_IFC_SYNC_OP", row.rule);
        if (row.edit)
            Edit(m_wall, "Fire", "user");
        // The wall is moved directly in the project; the add-on learns of it from the event below,
        // by comparing with the composite index it stored at the last sync.
        Element(m_wall).record.wall.composite = row.composite;
        DG::DialogScript::Reset();
        if (row.answer != nullptr)
            DG::DialogScript::Expect({"", {}, {}, row.answer});
        Send(Host::ElementChanged, {m_wall});
        EXPECT_THAT(m_answers, ElementsAre(0, 0, 0));
        EXPECT_EQ(DG::DialogScript::Shown().size(), row.answer != nullptr ? 1u : 0u);
        if (row.answer != nullptr) {
            EXPECT_THAT(ShownTexts(), ElementsAre(kCustomizedQuestion));
        }
        EXPECT_EQ(Values(m_wall), row.values);
        EXPECT_THAT(UserDataOf(m_wall), HasSubstr(row.fireFlag));
        // The index is checked in every row. For the rows that move to composite 7 it must have
        // gone from 5 to 7, or the next change would again look like a change of composite.
        EXPECT_THAT(UserDataOf(m_wall), HasSubstr("<IFCSyncedComposite>" + std::to_string(row.composite) + "<"));
        m_builder = builder;
    }
}

// The first call forces the sync to set the flags, the second decides. With `ask` true an edited
// Fire would bring up the customised-property question; with it false the composite's REI60
// replaces the user's text silently.
TEST_F(SyncIfcProperties, WithoutAskingAChangedElementIsDerived)
{
    Open(m_builder);
    EXPECT_EQ(SyncAlone(m_wall, true, false), NoError);
    Edit(m_wall, "Fire", "user");
    EXPECT_EQ(SyncAlone(m_wall, false, false), NoError);
    EXPECT_THAT(Values(m_wall), ElementsAre("Fire=REI60", "Load=2.5"));
    EXPECT_THAT(DG::DialogScript::Shown(), IsEmpty());
}

TEST_F(SyncIfcProperties, TheConflictQuestionAsksOnceAndItsAnswerCoversTheBatch)
{
    // `remembered` is the rule expected in DEFAULT_IFC_SYNC_OP afterwards, with "" for none
    // stored. `fire` and `flag` must hold for both walls, as one answer decides the batch.
    struct Row {
        const char* name;
        const char* answer;
        bool ticked;
        const char* fire;
        const char* flag;
        const char* remembered;
    };
    // Closing this dialog counts as keeping the user's value and clears the flag to 0, unlike the
    // customised-property question, where closing leaves the flag at 1. With the box ticked,
    // derive stores 3 and desync stores 2, but closing stores nothing.
    const Row rows[] = {
        {"derive", kDerive, false, "Fire=REI60", "Fire>1<", ""},
        {"keep the user's", kDesync, false, "Fire=user", "Fire>0<", ""},
        {"closed keeps the user's", "", false, "Fire=user", "Fire>0<", ""},
        {"derive and remember", kDerive, true, "Fire=REI60", "Fire>1<", "3"},
        {"keep the user's and remember", kDesync, true, "Fire=user", "Fire>0<", "2"},
        {"closed with the box ticked remembers nothing", "", true, "Fire=user", "Fire>0<", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostProject::ProjectBuilder builder = m_builder;
        Open(m_builder);
        Send(Host::ElementNew, {m_wall, m_other});
        // Both walls now carry a Fire of the user's own and no flags.
        for (const API_Guid& wall : {m_wall, m_other}) {
            // The stored data still names composite 5, so this is no change of composite, but the
            // flags are gone. The add-on then meets a Fire it has no record of having written,
            // which is what makes a conflict instead of a customised property.
            Element(wall).userData[kBaseId] = Stored(UserData("<IFCSyncedComposite>5</IFCSyncedComposite>", "<IFCProperties/>"));
            Edit(wall, "Fire", "user");
            // Shrinking to one record keeps Fire and drops Load, which relies on Fire being first.
            // Load is then merely missing, so it is written back as 2.5 with flag 1 whatever the
            // answer about Fire is.
            Element(wall).ifcPropertyRecords.resize(1);
        }
        DG::DialogScript::Reset();
        DG::DialogScript::Expect({"", {}, {{0, row.ticked}}, row.answer});
        // Both walls go in one call, so they share one batch. Sent one by one, a kept conflict
        // would be asked for each of them.
        Send(Host::ElementChanged, {m_wall, m_other});
        EXPECT_THAT(m_answers, ElementsAre(0, 0, 0, 0));
        EXPECT_THAT(ShownTexts(), ElementsAre(kConflictQuestion)) << "asked once for the batch";
        EXPECT_EQ(Visible(DG::ItemKind::CheckBox).size(), 1u);
        EXPECT_THAT(TextsOf(Visible(DG::ItemKind::LeftText)), Contains(kRemember)) << "the check box's label";
        for (const API_Guid& wall : {m_wall, m_other}) {
            EXPECT_THAT(Values(wall), ElementsAre(row.fire, "Load=2.5"));
            EXPECT_THAT(UserDataOf(wall), HasSubstr(row.flag));
            EXPECT_THAT(UserDataOf(wall), HasSubstr("Load>1<"));
        }
        EXPECT_EQ(Setting("DEFAULT_IFC_SYNC_OP"), row.remembered);

        // The batch edge made D undecided again: a kept conflict asks anew,
        // unless its answer became the default rule.
        const bool kept = std::string(row.fire) == "Fire=user" && std::string(row.remembered).empty();
        // `kept` is true for the plain desync row and the two closed ones. After derive, Fire
        // equals REI60 and nothing conflicts; after desync with the box ticked, the stored rule 2
        // settles it without a dialog.
        DG::DialogScript::Reset();
        if (kept)
            DG::DialogScript::Expect({"", {}, {}, ""});
        Send(Host::ElementChanged, {m_other});
        EXPECT_EQ(DG::DialogScript::Shown().size(), kept ? 1u : 0u);
        m_builder = builder;
        DG::DialogScript::Reset();
    }
}

// A reference value never compares as equal, so a plain change event raises the
// customised-property question although the wall was not touched after its first sync. Other
// property types compare by value and stay silent.
TEST_F(SyncIfcProperties, AReferencePropertyCountsAsChangedEveryTime)
{
    SetComposite(5, Composite("<IFCProperty Type='ReferenceValue'><Name>Doc</Name><ReferenceValue>http://x</ReferenceValue>"
                              "</IFCProperty>"));
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    EXPECT_EQ(Element(m_wall).ifcPropertyRecords.at(0).property.reference.ToUtf8(), "http://x");
    DG::DialogScript::Expect({"", {}, {}, kKeepSynced});
    Send(Host::ElementChanged, {m_wall});
    EXPECT_THAT(ShownTexts(), ElementsAre(kCustomizedQuestion)) << "nothing was edited";
}

// The list of composite 5 tells which properties were synced, that of composite 7 what is wanted
// now. Fire=REI60 against REI90 differs, so its flag drops to 0; Load is absent from the new list
// and keeps its 1. Acoustic is not added.
TEST_F(SyncIfcProperties, AChangeOfCompositeComparesWithTheOldListAndAppliesTheNew)
{
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    Edit(m_wall, "Load", "user");
    Element(m_wall).record.wall.composite = 7;
    // With the composite unchanged, rule 5 does not stop the question for an edited property. Here
    // the composite changes as well, so the rule decides and no answer is scripted.
    Setting("DEFAULT_IFC_SYNC_OP", "5");
    Send(Host::ElementChanged, {m_wall});
    EXPECT_THAT(Values(m_wall), ElementsAre("Fire=REI60", "Load=user"))
        << "rule 5 desynchronises: nothing is written";
    EXPECT_THAT(UserDataOf(m_wall), HasSubstr("Fire>0<")) << "the new composite's Fire differs";
    EXPECT_THAT(UserDataOf(m_wall), HasSubstr("Load>1<")) << "the new composite has no Load";
    EXPECT_THAT(UserDataOf(m_wall), HasSubstr("<IFCSyncedComposite>7<"));
}

// The sync removes the old properties, writes the new ones and stores the user data last. A
// failure in the middle therefore leaves flags that claim Fire and Load while the wall has
// neither, and the next sync must recover from that state.
TEST_F(SyncIfcProperties, AFailingWriteReturnsItsCodeAndTheNextSyncRestores)
{
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    const std::string before = UserDataOf(m_wall);

    Environment().failingCalls = {"ACAPI_Element_SetIFCProperty"};
    Send(Host::ElementChanged, {m_wall});
    EXPECT_THAT(m_answers, ElementsAre(0, APIERR_GENERAL, 0));
    EXPECT_THAT(Values(m_wall), IsEmpty()) << "the synced properties were removed before the write";
    EXPECT_EQ(UserDataOf(m_wall), before) << "the user data is not stored";

    Environment().failingCalls.clear();
    // Keep synced is scripted because the flagged properties are now missing from the wall, which
    // differs from the composite's list just as an edit would.
    DG::DialogScript::Expect({"", {}, {}, kKeepSynced});
    Send(Host::ElementChanged, {m_wall});
    EXPECT_THAT(m_answers, ElementsAre(0, 0, 0));
    EXPECT_THAT(Values(m_wall), ElementsAre("Fire=REI60", "Load=2.5"));
}

TEST_F(SyncIfcProperties, AnElementWithoutCompositeLosesItsSyncedProperties)
{
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    // Only the structure kind changes; the record still holds composite index 5. The sync must
    // therefore go by the kind and treat the wall as having composite 0.
    Element(m_wall).record.wall.structure = Host::BasicStructure;
    Send(Host::ElementChanged, {m_wall});
    EXPECT_THAT(Values(m_wall), IsEmpty());
    EXPECT_THAT(UserDataOf(m_wall), HasSubstr("<IFCSyncedComposite>0<"));
    EXPECT_THAT(UserDataOf(m_wall), Not(HasSubstr("Fire>")));
}

TEST_F(SyncIfcProperties, EachPropertyTypeFillsItsHostValues)
{
    // The five properties are checked by position below, so their order here matters. Each type
    // keeps its values in different members of the host's property.
    SetComposite(5, Composite(
        "<IFCProperty Type='ListValue'><Name>List</Name><IFCValueType PrimitiveType='integer'><Name>IfcInteger</Name>"
        "</IFCValueType><ListValue>1</ListValue><ListValue>2</ListValue></IFCProperty>"
        "<IFCProperty Type='BoundedValue'><Name>Bounds</Name><IFCValueType PrimitiveType='real'><Name>IfcReal</Name>"
        "</IFCValueType><LowerBoundValue>0.5</LowerBoundValue><UpperBoundValue>9.5</UpperBoundValue></IFCProperty>"
        "<IFCProperty Type='TableValue'><Name>Table</Name><IFCDefiningValueType PrimitiveType='string'><Name>IfcLabel</Name>"
        "</IFCDefiningValueType><IFCDefinedValueType PrimitiveType='boolean'><Name>IfcBoolean</Name></IFCDefinedValueType>"
        "<TableValue><DefiningValue>a</DefiningValue><DefinedValue>true</DefinedValue></TableValue></IFCProperty>"
        "<IFCProperty Type='EnumeratedValue'><Name>Enum</Name><IFCValueType PrimitiveType='string'/>"
        "<EnumerationValue>X</EnumerationValue></IFCProperty>" +
        Single("Logical", "logical", "1")));
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    // A reference into the live element: it is read only before the second Send, which may remove
    // and rewrite the records.
    const auto& records = Element(m_wall).ifcPropertyRecords;
    ASSERT_EQ(records.size(), 5u);

    const API_IFCProperty& list = records[0].property;
    EXPECT_EQ(list.head.propertyType, Host::IfcListValue);
    ASSERT_EQ(list.listValues.size(), 2u);
    EXPECT_EQ(list.listValues[1].integer, 2);
    EXPECT_EQ(list.listValues[1].primitiveType, Host::IfcInteger);
    EXPECT_EQ(list.listValues[1].valueType.ToUtf8(), "IfcInteger");

    const API_IFCProperty& bounds = records[1].property;
    EXPECT_EQ(bounds.head.propertyType, Host::IfcBoundedValue);
    EXPECT_EQ(bounds.lowerBound.real, 0.5);
    EXPECT_EQ(bounds.upperBound.real, 9.5);

    const API_IFCProperty& table = records[2].property;
    ASSERT_EQ(table.definingValues.size(), 1u);
    ASSERT_EQ(table.definedValues.size(), 1u);
    EXPECT_EQ(table.definingValues[0].text.ToUtf8(), "a");
    EXPECT_TRUE(table.definedValues[0].boolean);
    EXPECT_EQ(table.definedValues[0].primitiveType, Host::IfcBoolean);

    const API_IFCProperty& enumerated = records[3].property;
    EXPECT_EQ(enumerated.head.propertyType, Host::IfcEnumeratedValue);
    // The type is set although the value X is not carried over, so both vectors stay empty.
    EXPECT_TRUE(enumerated.enumerationValues.empty() && enumerated.nominalValues.empty()) << "no values are filled";

    const API_IFCProperty& logical = records[4].property;
    EXPECT_EQ(logical.nominalValue.primitiveType, Host::IfcLogical);
    EXPECT_EQ(logical.nominalValue.integer, 1) << "a logical's integer is its logical value";

    // No dialog is expected, but an answer is scripted so that an unwanted one would be closed by
    // it and show up in the check. The Reset at the end discards the unused answer.
    DG::DialogScript::Expect({"", {}, {}, kKeepSynced});
    Send(Host::ElementChanged, {m_wall});
    EXPECT_THAT(DG::DialogScript::Shown(), IsEmpty()) << "equal values of every type count as unchanged";
    DG::DialogScript::Reset();
}

TEST_F(SyncIfcProperties, TheQuestionsShowTheirTextsButtonsAndCheckBox)
{
    Open(m_builder);
    Send(Host::ElementNew, {m_wall});
    Edit(m_wall, "Fire", "user");
    // The title is given here so that the script compares it; a mismatch is reported through
    // Failures. The empty answer closes the dialog, so the test also shows that closing leaves the
    // edited wall alone.
    DG::DialogScript::Expect({kTitle, {}, {}, ""});
    Send(Host::ElementChanged, {m_wall});
    ASSERT_EQ(DG::DialogScript::Shown().size(), 1u);
    EXPECT_THAT(DG::DialogScript::Failures(), IsEmpty());
    const std::vector<DG::ShownItem> buttons = Visible(DG::ItemKind::Button);
    EXPECT_THAT(TextsOf(buttons), ElementsAre(kDesync, kKeepSynced));
    EXPECT_THAT(TextsOf(Visible(DG::ItemKind::LeftText)), ElementsAre(kTitle, kCustomizedQuestion)) << "header and text";
    EXPECT_THAT(Visible(DG::ItemKind::CheckBox), IsEmpty()) << "the customised-property question has no check box";
    for (const DG::ShownItem& item : buttons)
        EXPECT_EQ(item.rect.GetWidth(), 96);
    // A 10-wide spacer of its own colour stands after each button, the last one
    // keeping the row off the dialog's edge.
    const DG::Color spacerColor{0xF1, 0xF1, 0xF1};
    // Spacers are told from other user items by their background colour. Their left edges must
    // equal the right edges of the two buttons, so each button is followed by its spacer without a
    // gap.
    std::vector<short> spacerLefts;
    for (const DG::ShownItem& item : Visible(DG::ItemKind::UserItem))
        if (item.background == spacerColor) {
            EXPECT_EQ(item.rect.GetWidth(), 10);
            spacerLefts.push_back(item.rect.left);
        }
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_THAT(spacerLefts, ElementsAre(buttons[0].rect.right, buttons[1].rect.right));
    const std::vector<DG::ShownDialog> shown = DG::DialogScript::Shown();
    // Hidden items are skipped, as only what the user sees has to fit within 350 by 210.
    for (const DG::ShownItem& item : shown[0].items)
        if (item.visible) {
            EXPECT_LE(item.rect.right, 350);
            EXPECT_LE(item.rect.bottom, 210);
        }
    EXPECT_THAT(Values(m_wall), ElementsAre("Fire=user", "Load=2.5")) << "closed: nothing is done";
}

TEST_F(SyncIfcProperties, UserDataThatCannotBeReadIsNeverOverwritten)
{
    // Two ways to be unreadable: well-formed text under version 2, and version 1 with broken XML.
    // Neither counts as an error, so the answers stay 0 even for the forced sync of new elements.
    const std::string text = UserData("<Follower>kept</Follower>", "");
    HostProject::StoredData newer = Stored(text);
    newer.version = 2;
    m_builder.Get().FindElement(m_wall)->userData[kBaseId] = newer;
    m_builder.Get().FindElement(m_other)->userData[kBaseId] = Stored("<KorvexUserData><broken");
    Open(m_builder);
    Send(Host::ElementNew, {m_wall, m_other});
    EXPECT_THAT(m_answers, ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(Values(m_wall), IsEmpty());
    // The whole record is compared, so a rewrite that kept the text but lowered the version to 1
    // would fail too.
    EXPECT_EQ(Element(m_wall).userData.at(kBaseId), newer);
    EXPECT_EQ(UserDataOf(m_other), "<KorvexUserData><broken");
}
