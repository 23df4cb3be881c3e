/*
 * Reads IFC property data through the flat functions and checks each level of it: the block, its
 * set, the properties, their values and the value types. The fixture parses one XML file afresh
 * for each test and opens the block and the set from it. Getters hand out separate handles that
 * have to be deleted, which the helpers Property, Value and Type take care of, while handles got
 * directly are deleted by the test. All views work on one document, so a write through one is seen
 * through another. The last test reads a material catalogue and does without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>


#include "Flat/FlatHostFixture.h"
#include "support/GoldenJson.h"

namespace korvex::test {
namespace {

const std::filesystem::path kData = std::filesystem::path(KORVEX_TEST_DATA_DIR) / "Flat";

std::string FileText(const std::filesystem::path& path)
{
    // Binary mode keeps the line ends as they are in the file. A file that can't be opened gives
    // an empty text and no error here.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The JSON a view export wrote, against a golden file of the data folder.
void ExpectGolden(KXString json, const char* golden)
{
    // Taken frees the JSON text once it is copied, so a caller passes an export's result straight
    // in and must not free it again.
    EXPECT_TRUE(MatchesGolden(ParseJson(Taken(json)), std::string("Flat/") + golden));
}

class FlatIfcTest : public FlatHostFixture {
protected:
    FlatIfcTest() : data(KorvexUserData_Create())
    {
        // An ASSERT can't be used in a constructor, so a failed read is recorded as a failure and
        // the set-up goes on. The temporary string lives until the call returns, which keeps the
        // pointer valid that long.
        EXPECT_EQ(KorvexUserData_ReadFromMemory(data, FileText(kData / "ifc-userdata.xml").c_str()), 0);
        ifc = KorvexUserData_GetIfcProperties(data);
        set = IFCUserData_GetPropertySetByName(ifc, u"Pset_Test");
    }
    ~FlatIfcTest() override
    {
        // These handles go in the reverse of the order they were got. The views held in the
        // vectors go later, when the members are destroyed after this body.
        IFCUserDataPropertySet_Delete(set);
        IFCUserData_Delete(ifc);
        KorvexUserData_Delete(data);
    }

    // A new view of the set's property, freed with the test.
    KXIfcProperty* Property(const char16_t* name)
    {
        KXIfcProperty* property = IFCUserDataPropertySet_GetPropertyByName(set, name);
        // From here the vector owns the handle, so a test must not delete it too. A null result
        // may be stored as well, because unique_ptr doesn't call its deleter for null.
        m_properties.emplace_back(property, &IFCUserDataProperty_Delete);
        return property;
    }
    // The column matters for a table, where column 0 holds the defining value and column 1 the
    // defined one; other properties are read with the default.
    KXIfcValue* Value(KXIfcProperty* property, int index, int column = 0)
    {
        KXIfcValue* value = IFCUserDataProperty_GetValue(property, index, column);
        m_values.emplace_back(value, &IFCUserDataValue_Delete);
        return value;
    }
    // Takes a handle already got instead of fetching one, because types come from three getters:
    // of a property, of a value and of another type.
    KXIfcValueType* Type(KXIfcValueType* type)
    {
        m_types.emplace_back(type, &IFCUserDataValueType_Delete);
        return type;
    }

    KXUserData* data;
    KXIfcData* ifc;
    KXIfcPropertySet* set;

private:
    // Members are destroyed in reverse order of declaration: types first, then values, then
    // properties.
    std::vector<std::unique_ptr<KXIfcProperty, void (*)(KXIfcProperty*)>> m_properties;
    std::vector<std::unique_ptr<KXIfcValue, void (*)(KXIfcValue*)>> m_values;
    std::vector<std::unique_ptr<KXIfcValueType, void (*)(KXIfcValueType*)>> m_types;
};

TEST_F(FlatIfcTest, TheBlockAndItsSet)
{
    EXPECT_EQ(IFCUserData_GetPropertySetsCount(ifc), 1);
    EXPECT_TRUE(IFCUserData_HasProperty(ifc, u"Pset_Test", u"List"));
    EXPECT_FALSE(IFCUserData_HasProperty(ifc, u"Pset_Test", u"Absent"));
    // This is a second handle to the set the fixture already holds, so it needs a delete of its
    // own.
    KXIfcPropertySet* byIndex = IFCUserData_GetPropertySet(ifc, 0);
    EXPECT_EQ(Taken(IFCUserDataPropertySet_GetName(byIndex)), "Pset_Test");
    IFCUserDataPropertySet_Delete(byIndex);
    EXPECT_EQ(Taken(IFCUserDataPropertySet_GetDisplayName(set)), "Test");
    EXPECT_EQ(IFCUserDataPropertySet_GetPropertiesCount(set), 7);
    EXPECT_TRUE(IFCUserDataPropertySet_HasProperty(set, u"Table"));
    EXPECT_TRUE(IFCUserDataPropertySet_IsApplicableOnEntity(set, u"IfcWall"));
    EXPECT_FALSE(IFCUserDataPropertySet_IsApplicableOnEntity(set, u"IfcSlab"));
    // Indexes start at 0, so 1 is the second property in the order of the document.
    KXIfcProperty* second = IFCUserDataPropertySet_GetProperty(set, 1);
    EXPECT_EQ(Taken(IFCUserDataProperty_GetName(second)), "List");
    IFCUserDataProperty_Delete(second);
}

TEST_F(FlatIfcTest, JsonOfEveryViewMatchesItsGoldenFile)
{
    ExpectGolden(IFCUserData_ToJSON(ifc), "ifc-userdata.json");
    ExpectGolden(IFCUserDataPropertySet_ToJSON(set), "ifc-set.json");
    KXIfcProperty* single = Property(u"Single");
    ExpectGolden(IFCUserDataProperty_ToJSON(single), "ifc-property.json");
    // The helpers keep each handle until the test ends, which is what lets these calls be nested
    // without a leak.
    ExpectGolden(IFCUserDataValue_ToJSON(Value(single, 0)), "ifc-value.json");
    ExpectGolden(IFCUserDataValueType_ToJSON(Type(IFCUserDataProperty_GetValueType(single, 0))), "ifc-value-type.json");
}

TEST_F(FlatIfcTest, PropertiesAndValuesInEachForm)
{
    KXIfcProperty* single = Property(u"Single");
    EXPECT_EQ(Taken(IFCUserDataProperty_GetDisplayName(single)), "One");
    EXPECT_EQ(Taken(IFCUserDataProperty_GetDescription(single)), "One length");
    // The kind of property is a plain number: 0 here, 2 for Bounded and 4 for Table further down.
    EXPECT_EQ(IFCUserDataProperty_GetTypeEnum(single), 0);
    EXPECT_TRUE(IFCUserDataProperty_IsCustom(single));
    EXPECT_EQ(IFCUserDataProperty_GetValuesCount(single), 1);
    EXPECT_EQ(Taken(IFCUserDataProperty_GetValueAsString(single)), "2.5");
    KXIfcValue* length = Value(single, 0);
    EXPECT_DOUBLE_EQ(IFCUserDataValue_GetAsReal(length), 2.5);
    EXPECT_EQ(Taken(IFCUserDataValue_GetAsString(length)), "2.5");
    EXPECT_FALSE(IFCUserDataValue_IsReferenced(length));

    EXPECT_EQ(IFCUserDataValue_GetAsInt(Value(Property(u"Count"), 0)), 42);
    EXPECT_TRUE(IFCUserDataValue_GetAsBool(Value(Property(u"Flag"), 0)));

    KXIfcProperty* bounded = Property(u"Bounded");
    EXPECT_EQ(IFCUserDataProperty_GetTypeEnum(bounded), 2);
    // The display text joins the texts of both values with a comma: the first shows "no", and the
    // second, an unknown logical, shows "?".
    EXPECT_EQ(Taken(IFCUserDataProperty_GetValueAsDisplayString(bounded)), "no, ?");
    EXPECT_EQ(IFCUserDataValue_GetAsLogical(Value(bounded, 1)), 2) << "7 is no logical: unknown";
    EXPECT_EQ(Taken(IFCUserDataValue_GetAsDisplayString(Value(bounded, 0))), "no");

    KXIfcProperty* enumerated = Property(u"Enumerated");
    // The second value refers to an entry defined elsewhere, and its display text "Bee" is what
    // the reference leads to.
    EXPECT_TRUE(IFCUserDataValue_IsReferenced(Value(enumerated, 1)));
    EXPECT_EQ(Taken(IFCUserDataValue_GetAsDisplayString(Value(enumerated, 1))), "Bee");
}

TEST_F(FlatIfcTest, SubValuesOfATableAndTheirTypes)
{
    KXIfcProperty* table = Property(u"Table");
    EXPECT_EQ(IFCUserDataProperty_GetTypeEnum(table), 4);
    KXIfcValue* defining = Value(table, 0, 0);
    EXPECT_EQ(Taken(IFCUserDataValue_GetAsString(defining)), "true");
    // Index 3 lies beyond a single value, yet gives that value again and not null. It still needs
    // its own delete. The same value reads "true" as a string and "yes" for display.
    KXIfcValue* sub = IFCUserDataValue_GetSubValue(defining, 3);
    EXPECT_EQ(Taken(IFCUserDataValue_GetAsDisplayString(sub)), "yes") << "a value is its own sub-value";
    IFCUserDataValue_Delete(sub);
    EXPECT_EQ(Taken(IFCUserDataValue_GetAsString(Value(table, 0, 1))), "c");
    KXIfcValueType* definingType = Type(IFCUserDataValue_GetDataType(defining));
    EXPECT_EQ(IFCUserDataValueType_GetPrimitiveTypeEnum(definingType), 2);
    // The column selects the type just as it selects the value, so the two sides of a table can
    // differ: code 2 for the defining side, 5 for the defined one.
    KXIfcValueType* definedType = Type(IFCUserDataProperty_GetValueType(table, 1));
    EXPECT_EQ(IFCUserDataValueType_GetPrimitiveTypeEnum(definedType), 5);
    EXPECT_EQ(IFCUserDataValueType_GetComplexComponentsCount(definedType), 1);
    EXPECT_EQ(IFCUserDataValueType_GetComplexComponentsCount(definingType), 1);
}

TEST_F(FlatIfcTest, BaseTypesAndUnits)
{
    KXIfcValueType* type = Type(IFCUserDataProperty_GetValueType(Property(u"Single"), 0));
    EXPECT_EQ(Taken(IFCUserDataValueType_GetIfcType(type)), "IfcPositiveLength");
    EXPECT_EQ(Taken(IFCUserDataValueType_GetDisplayName(type)), "IfcPositiveLength");
    EXPECT_EQ(Taken(IFCUserDataValueType_GetDefinition(type)), "d");
    EXPECT_TRUE(IFCUserDataValueType_HasBaseType(type));
    EXPECT_TRUE(IFCUserDataValueType_IsDerived(type));
    EXPECT_EQ(Taken(IFCUserDataValueType_GetUnit(type)), "m");
    EXPECT_EQ(Taken(IFCUserDataValueType_GetUnitName(type)), "metre");
    // The chain of types is one step long here: the derived type has a base, and the base has
    // none, which is where a walk upwards would stop.
    KXIfcValueType* base = Type(IFCUserDataValueType_GetBaseType(type));
    EXPECT_EQ(IFCUserDataValueType_GetPrimitiveTypeEnum(base), 1);
    EXPECT_FALSE(IFCUserDataValueType_HasBaseType(base));
}

TEST_F(FlatIfcTest, SettersWriteIntoTheDocument)
{
    KXIfcValue* count = Value(Property(u"Count"), 0);
    EXPECT_TRUE(IFCUserDataValue_SetIntValue(count, 7));
    EXPECT_EQ(IFCUserDataValue_GetAsInt(count), 7);
    KXIfcValue* length = Value(Property(u"Single"), 0);
    EXPECT_TRUE(IFCUserDataValue_SetDoubleValue(length, 3.25));
    EXPECT_TRUE(IFCUserDataValue_SetValue(Value(Property(u"Enumerated"), 0), u"B"));
    EXPECT_TRUE(IFCUserDataValue_SetBoolValue(Value(Property(u"Flag"), 0), 0));
    // Each Property and Value call makes new handles, so this reads the flag through another view
    // than the one that set it.
    EXPECT_FALSE(IFCUserDataValue_GetAsBool(Value(Property(u"Flag"), 0)));
    EXPECT_TRUE(IFCUserDataValue_SetLogicalValue(Value(Property(u"Bounded"), 0), 1));

    // Starts again from the document handle, so the value found below can't come from anything the
    // earlier views hold.
    KXIfcData* reread = KorvexUserData_GetIfcProperties(data);
    KXIfcPropertySet* set2 = IFCUserData_GetPropertySetByName(reread, u"Pset_Test");
    KXIfcProperty* single = IFCUserDataPropertySet_GetPropertyByName(set2, u"Single");
    // A double is written with trailing zeros, so the text differs in form from the "2.5" that was
    // read from the file.
    EXPECT_EQ(Taken(IFCUserDataProperty_GetValueAsString(single)), "3.25000000000000000") << "views share their document";
    // The helpers look properties up in the fixture's own set, so the handles of this second chain
    // are deleted by hand.
    IFCUserDataProperty_Delete(single);
    IFCUserDataPropertySet_Delete(set2);
    IFCUserData_Delete(reread);
}

TEST_F(FlatIfcTest, TheGuardedSettersReportWhatTheyRefuse)
{
    KXIfcProperty* single = Property(u"Single");
    EXPECT_FALSE(IFCUserDataProperty_SetPropertyType(single, 99));
    // The count is asserted because the last line of the test relies on it: still 1 there means
    // the accepted changes reported nothing.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(IFCUserDataProperty_GetTypeEnum(single), 0) << "the property kept its type";
    EXPECT_TRUE(IFCUserDataProperty_SetPropertyType(single, 1));
    EXPECT_EQ(IFCUserDataProperty_GetTypeEnum(single), 1);

    KXIfcValueType* type = Type(IFCUserDataProperty_GetValueType(Property(u"Count"), 0));
    EXPECT_TRUE(IFCUserDataValueType_SetType(type, u"IfcCountMeasure", u"integer"));
    EXPECT_EQ(Taken(IFCUserDataValueType_GetIfcType(type)), "IfcCountMeasure");
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(FlatIfcTest, AnIndexOutsideTheListIsReported)
{
    EXPECT_EQ(IFCUserData_GetPropertySet(ifc, 5), nullptr);
    EXPECT_EQ(IFCUserDataPropertySet_GetProperty(set, -1), nullptr);
    EXPECT_EQ(IFCUserDataProperty_GetValue(Property(u"Single"), 3, 0), nullptr);
    // The count covers the whole test, one report for each null above: index 5 with one set, -1,
    // and 3 with one value.
    EXPECT_EQ(Reports().size(), 3u);
}

// Without the fixture no recording handler is set up here, so the test judges by return values
// alone and frees both handles itself.
TEST(FlatCatalogueTest, ParseAndTheUserDataOfAnItem)
{
    KXCatalogueReader* reader = CMaterialXMLParser_Create();
    EXPECT_EQ(CMaterialXMLParser_Parse(reader, u"/nonexistent/catalogue.xml"), -1);
    // Each byte becomes one UTF-16 unit, which holds for ASCII, so the path of the data folder has
    // to be plain ASCII.
    const std::u16string path = [] {
        const std::string text = (std::filesystem::path(KORVEX_TEST_DATA_DIR) / "Catalogue" / "catalogue.xml").string();
        return std::u16string(text.begin(), text.end());
    }();
    // The reader that has just failed on a missing file is used again, which checks that a failed
    // parse leaves it usable.
    EXPECT_EQ(CMaterialXMLParser_Parse(reader, path.c_str()), 0);
    KXUserData* data = KorvexUserData_Create();
    EXPECT_FALSE(CMaterialXMLParser_GetUserData(reader, u"no/such/item", data));
    EXPECT_TRUE(CMaterialXMLParser_GetUserData(reader, u"", data));
    EXPECT_GT(KorvexUserData_Serialize(data, nullptr, 0), 0);
    KorvexUserData_Delete(data);
    CMaterialXMLParser_Delete(reader);
}

} // namespace
} // namespace korvex::test
