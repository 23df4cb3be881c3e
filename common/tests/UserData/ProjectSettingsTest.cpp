/*
 * Exercises ProjectSettings, a handle on an object that comes from the factory registered with
 * ProjectSettingsImpl, or on a default object when none is registered. RecordingSettings plays the
 * host: a read calls LoadProperties, which fills the store from initialText, and a change is
 * announced through PropertiesChanged. Its counters and its text are static, so a test that uses
 * it calls Reset before creating the handle. The fixture clears the factory around each test,
 * since the registration outlives a single handle.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <json/value.h>
#include <tinyxml.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"
#include "support/ScopedDecimalCommaLocale.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::JsonOf;

// Counts the calls of the host operations; its store starts with the given text.
class RecordingSettings : public ProjectSettingsImpl {
public:
    // The counters sum over all objects of this type and can still be read after a handle has
    // destroyed its object.
    static inline int loads = 0;
    static inline int fills = 0;
    static inline int changes = 0;
    static inline int destroyed = 0;
    static inline std::string initialText;

    // The new object belongs to the handle that called the factory. The destructor below is
    // protected, so code outside cannot delete it through this type.
    static ProjectSettingsImpl* Create() { return new RecordingSettings(); }
    // Affects counters and text only. An object that has already loaded keeps its own store.
    static void Reset(const std::string& text = "")
    {
        loads = fills = changes = destroyed = 0;
        initialText = text;
    }

    // Counts each call but fills the store once, until InvalidateProperties clears m_loaded. Two
    // reads through one handle therefore give loads 2 and fills 1.
    void LoadProperties() override
    {
        ++loads;
        if (m_loaded)
            return;
        m_loaded = true;
        ++fills;
        m_store.ReadFromMemory(initialText.c_str());
    }
    void PropertiesChanged() override
    {
        ++changes;
        m_changed = true;
    }
    // The default object gives zeros and true, so 1, 2, 3 and false tell a test which
    // implementation stands behind a handle.
    bool GetProjectOffset(Point3DKX& offset) override
    {
        offset = {1, 2, 3};
        return false;
    }
    void InvalidateProperties() override { m_loaded = false; }

protected:
    ~RecordingSettings() override { ++destroyed; }

private:
    bool m_loaded = false;
    bool m_changed = false;
};

ProjectSettingsImpl* NoObject()
{
    return nullptr;
}

// Every test starts and ends without a registered factory.
class ProjectSettingsTest : public testing::Test {
protected:
    void SetUp() override { ProjectSettingsImpl::RegisterFactory(nullptr); }
    void TearDown() override { ProjectSettingsImpl::RegisterFactory(nullptr); }

    // A handle on the recording implementation over a store of these settings.
    static std::string Store(const std::string& unique)
    {
        // The argument goes in as raw XML, so callers pass whole elements and write special
        // characters as references.
        return "<KorvexUserData><Properties><Unique>" + unique + "</Unique></Properties></KorvexUserData>";
    }
};

TEST_F(ProjectSettingsTest, WithoutAFactoryTheDummyHoldsValuesForOneHandle)
{
    {
        // The inner scope destroys this handle and its object before the next handle is made,
        // which shows that no value is carried over.
        ProjectSettings settings;
        EXPECT_EQ(settings().GetProperty("anything"), L"");
        EXPECT_TRUE(settings().SetProperty("count", 5));
        EXPECT_FALSE(settings().SetProperty("count", 5));
        EXPECT_EQ(settings().GetPropertyAsInt("count", -1), 5);
        // Starts away from zero, so the zeros below prove that the call wrote all three
        // coordinates.
        Point3DKX offset{7, 7, 7};
        EXPECT_TRUE(settings().GetProjectOffset(offset));
        EXPECT_EQ(offset.x, 0.0);
        EXPECT_EQ(offset.y, 0.0);
        EXPECT_EQ(offset.z, 0.0);
        // Invalidating does not empty the default object; "count" still reads 5 afterwards.
        settings().InvalidateProperties();
        EXPECT_EQ(settings().GetProperty("count"), L"5");
    }
    ProjectSettings next;
    EXPECT_EQ(next().GetProperty("count"), L"") << "the next handle starts empty";
}

TEST_F(ProjectSettingsTest, AFactoryThatGivesNoObjectMakesNoHandle)
{
    ProjectSettingsImpl::RegisterFactory(&NoObject);
    // The exception comes from the constructor. Its message is checked as well, hence the try
    // block.
    try {
        ProjectSettings settings;
        FAIL() << "a handle without object";
    } catch (const KXException& error) {
        EXPECT_STREQ(error.what(), "Project settings factory returned no object");
    }
}

TEST_F(ProjectSettingsTest, FactoriesReplaceEachOtherAndHandlesKeepTheirObjects)
{
    RecordingSettings::Reset();
    ProjectSettingsImpl::RegisterFactory(&RecordingSettings::Create);
    {
        ProjectSettings first;
        // Registering the same function again changes nothing for existing handles. Each handle
        // gets its own object from the factory, so the two addresses differ.
        ProjectSettingsImpl::RegisterFactory(&RecordingSettings::Create);
        ProjectSettings second;
        EXPECT_NE(&first(), &second());
        Point3DKX offset;
        EXPECT_FALSE(second().GetProjectOffset(offset));
        EXPECT_EQ(offset.z, 3.0);
        ProjectSettingsImpl::RegisterFactory(nullptr);
        ProjectSettings third;
        EXPECT_TRUE(third().GetProjectOffset(offset)) << "the default again";
        EXPECT_FALSE(first().GetProjectOffset(offset));
    }
    // The first and second handle held recording objects and the third a default one, which gives
    // 2. The scope has to end first, as the handles destroy their objects.
    EXPECT_EQ(RecordingSettings::destroyed, 2);
}

TEST_F(ProjectSettingsTest, TypedReadsOfStoredTexts)
{
    struct Case {
        const char* stored;
        int asInt;
        double asDouble;
    };
    // With the default -1, the int read gives that default for "2.5" and for 3000000000, but 0 for
    // a lone "-" and for a number beyond the signed 64-bit range. The double read gives the
    // default where no number starts, skips a leading blank, and gives 0 when something follows
    // the number, as in "2.5 m" and "1,5". The blank is written as a character reference because
    // TinyXML by default drops plain leading white space.
    const Case cases[] = {
        {"+7", 7, 7.0},
        {"-", 0, -1.0},
        {"&#x20;7", -1, 7.0},
        {"3000000000", -1, 3000000000.0},
        {"12345678901234567890", 0, 12345678901234567890.0},
        {"2.5", -1, 2.5},
        {"abc", -1, -1.0},
        {"", -1, -1.0},
        {"2.5 m", -1, 0.0},
        {"-2147483648", INT_MIN, -2147483648.0},
        {"1,5", -1, 0.0},
    };
    ProjectSettingsImpl::RegisterFactory(&RecordingSettings::Create);
    for (const Case& c : cases) {
        // The text has to be set before the handle is made, as the object takes it on its first
        // load.
        RecordingSettings::Reset(Store(std::string("<V>") + c.stored + "</V>"));
        ProjectSettings settings;
        EXPECT_EQ(settings().GetPropertyAsInt("V", -1), c.asInt) << c.stored;
        EXPECT_EQ(settings().GetPropertyAsDouble("V", -1.0), c.asDouble) << c.stored;
        EXPECT_EQ(RecordingSettings::fills, 1) << "the store is filled once";
        EXPECT_EQ(RecordingSettings::loads, 2);
    }
}

TEST_F(ProjectSettingsTest, SettersStoreTextsAndNoteChanges)
{
    // With a comma as the decimal sign of the locale, the text must still get a point. A stored
    // "1,5" would read back as 0, as the cases of the typed reads show.
    korvex::test::ScopedDecimalCommaLocale commaLocale;
    RecordingSettings::Reset();
    ProjectSettingsImpl::RegisterFactory(&RecordingSettings::Create);
    ProjectSettings settings;
    EXPECT_TRUE(settings().SetProperty("Real", 1.5));
    EXPECT_EQ(settings().GetProperty("Real"), L"1.50000000000000000");
    EXPECT_EQ(settings().GetPropertyAsDouble("Real", 0.0), 1.5);
    EXPECT_TRUE(settings().SetProperty("Int", -12));
    EXPECT_TRUE(settings().SetProperty("Text", std::wstring(L"Praha – Žižkov")));
    EXPECT_FALSE(settings().SetProperty("Text", std::wstring(L"Praha – Žižkov")));
    // Real, Int and Text count once each; storing the same Text again returned false and was not
    // announced.
    EXPECT_EQ(RecordingSettings::changes, 3);
    EXPECT_THROW(settings().SetProperty("", 1), KXException);
    EXPECT_THROW(settings().SetProperty("two words", 1), KXException);
    // The explicit length keeps the zero byte in the name. Built from the literal alone, the name
    // would end at "a" and be accepted.
    EXPECT_THROW(settings().SetProperty(std::string("a\0b", 3), 1), KXException);
    EXPECT_EQ(RecordingSettings::changes, 3);

    Json::Value json;
    settings().DumpPropertiesToJSON(json);
    EXPECT_EQ(json, JsonOf(R"({"Real": "1.50000000000000000", "Int": "-12", "Text": "Praha – Žižkov"})"));
}

TEST_F(ProjectSettingsTest, DumpAndLoadJson)
{
    RecordingSettings::Reset();
    ProjectSettingsImpl::RegisterFactory(&RecordingSettings::Create);
    ProjectSettings settings;
    // Starts as a number to show that the dump replaces whatever the value held, and that a store
    // without properties gives an empty object and not null.
    Json::Value json(7);
    settings().DumpPropertiesToJSON(json);
    EXPECT_EQ(json, Json::Value(Json::objectValue));

    const Json::Value in = JsonOf(R"({"S": "s", "List": [1], "Object": {"a": 1}, "N": 2.5, "B": true, "Z": null})");
    EXPECT_TRUE(settings().LoadPropertiesFromJSON(in));
    // Several properties loaded by one call are announced as one change. The second call finds
    // equal texts, returns false and announces nothing.
    EXPECT_EQ(RecordingSettings::changes, 1);
    EXPECT_FALSE(settings().LoadPropertiesFromJSON(in));
    EXPECT_EQ(RecordingSettings::changes, 1);
    settings().DumpPropertiesToJSON(json);
    // Scalars are stored as text, null as the empty text; List and Object are left out.
    EXPECT_EQ(json, JsonOf(R"({"S": "s", "N": "2.5", "B": "true", "Z": ""})"));

    // JsonCpp visits members in key order, so "A" comes before "bad key". That "A" stays empty
    // shows that all names are checked before the first write.
    EXPECT_THROW(settings().LoadPropertiesFromJSON(JsonOf(R"({"A": "new", "bad key": "x"})")), KXException);
    EXPECT_EQ(settings().GetProperty("A"), L"") << "nothing changes when a name is refused";
    EXPECT_EQ(RecordingSettings::changes, 1);
    EXPECT_FALSE(settings().LoadPropertiesFromJSON(Json::Value("not an object")));
}

TEST_F(ProjectSettingsTest, SetPropertiesTakesTheChildrenOfAnElement)
{
    RecordingSettings::Reset(Store("<A>old</A><B>b</B>"));
    ProjectSettingsImpl::RegisterFactory(&RecordingSettings::Create);
    TiXmlDocument document;
    // Only the direct text of each child element counts: A gives x without its attribute or Sub,
    // the loose text between the elements is skipped, and the empty B overwrites the stored b.
    ASSERT_TRUE(KXTinyXml::ParseText(document, "<Settings><A a='ignored'>x<Sub/></A>text<B/></Settings>",
        TIXML_ENCODING_UTF8));
    ProjectSettings settings;
    settings().SetProperties(*document.RootElement());
    EXPECT_EQ(settings().GetProperty("A"), L"x");
    EXPECT_EQ(settings().GetProperty("B"), L"");
    EXPECT_EQ(RecordingSettings::changes, 1);
    settings().SetProperties(*document.RootElement());
    EXPECT_EQ(RecordingSettings::changes, 1) << "nothing changed the second time";

    // Sets an empty start text for the next object; the handle above keeps its store.
    RecordingSettings::Reset();
    ProjectSettings fresh;
    fresh().SetProperties(*document.RootElement());
    EXPECT_EQ(RecordingSettings::changes, 1) << "A and B created, noted once";
    EXPECT_EQ(fresh().GetProperty("B"), L"");
}

} // namespace
