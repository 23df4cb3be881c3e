// The host stand-in's attribute calls with definitions: counts that reach past
// the handles handed in are refused, a clash leaves the existing index, and
// definitions come back in handles the caller releases.
#include "CatalogueFixture.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "CatalogueAttributes/HostDefinitions.h"
#include "GS/Blocks.h"

using namespace korvex::test;

namespace {

// Allocates a zeroed block for count items and returns it as a typed handle. Entries a test does
// not fill therefore read as zero. The tests hand each handle to a scoped definition and do not
// dispose of it themselves.
template <typename T>
T** Handle(std::size_t count)
{
    return reinterpret_cast<T**>(GS::NewClearHandle(count * sizeof(T)));
}

// snprintf cuts a name that is too long and still terminates it, so the descriptive texts used as
// names cannot run past the header.
API_Attribute Named(Int32 type, const char* name)
{
    API_Attribute attribute;
    attribute.header.type = type;
    std::snprintf(attribute.header.name, sizeof attribute.header.name, "%s", name);
    return attribute;
}

class HostDefinitionsTest : public CatalogueTest {};

// Every case passes handles for one fill line, two lengths, one symbol line and one arc, and
// raises a single count above that: 2 lines, 3 parts or 2 arcs. Trusting the count would read past
// the end of the block.
TEST_F(HostDefinitionsTest, CountsBeyondTheHandlesAreRefused)
{
    Start();
    struct Case {
        const char* why;
        Int32 kind;
        Int32 lines;
        Int32 arcs;
        UInt16 parts;
    };
    const Case cases[] = {
        {"more vector lines than the handle holds", 0, 2, 0, 0},
        {"a line's parts beyond the lengths", 0, 1, 0, 3},
        {"more symbol arcs than the handle holds", 1, 1, 2, 0},
    };
    for (const Case& c : cases) {
        API_Attribute fill = Named(Host::FillAttribute, c.why);
        fill.fill.kind = c.kind;
        fill.fill.lineCount = c.lines;
        fill.fill.arcCount = c.arcs;
        ScopedDefinition definition;
        definition.fillLines = Handle<Host::FillLine>(1);
        (*definition.fillLines)[0].partCount = c.parts;
        definition.lineLengths = Handle<double>(2);
        definition.symbolLines = Handle<Host::SymbolLine>(1);
        definition.symbolArcs = Handle<Host::SymbolArc>(1);
        EXPECT_EQ(Host_CreateAttributeWithDef(&fill, &definition), APIERR_BADPARS) << c.why;
    }
    API_Attribute composite = Named(Host::CompositeAttribute, "two skins, one given");
    composite.composite.skinCount = 2;
    ScopedDefinitionExt skins;
    skins.skins = Handle<Host::CompositeSkin>(1);
    EXPECT_EQ(ACAPI_Attribute_CreateExt(&composite, &skins), APIERR_BADPARS);
    // A refused call must not leave a half-made attribute behind, for fills or for composites.
    EXPECT_EQ(Count(Host::FillAttribute) + Count(Host::CompositeAttribute), 0);
}

// On a clash the host writes the index of the existing attribute into the caller's header. This is
// what lets a caller re-use an attribute without searching for its name.
TEST_F(HostDefinitionsTest, AClashLeavesTheExistingIndexAndDefinitionsComeBack)
{
    Start();
    API_Attribute first = Named(Host::FillAttribute, "Brick");
    first.fill.lineCount = 1;
    ScopedDefinition definition;
    definition.fillLines = Handle<Host::FillLine>(1);
    (*definition.fillLines)[0] = Host::FillLine{2.0, 0.5, 0.0, 0.0, 0.0, 2, 0};
    definition.lineLengths = Handle<double>(2);
    ASSERT_EQ(Host_CreateAttributeWithDef(&first, &definition), NoError);
    API_Attribute plain = Named(Host::FillAttribute, "Other");
    ASSERT_EQ(ACAPI_Attribute_Create(&plain), NoError);

    API_Attribute again = Named(Host::FillAttribute, "Brick");
    // The 77 is there to be overwritten: "Brick" was created first and has index 1.
    again.header.index = 77;
    EXPECT_EQ(ACAPI_Attribute_Create(&again), APIERR_ATTREXIST);
    EXPECT_EQ(again.header.index, 1);

    ScopedDefinition stored;
    ASSERT_EQ(ACAPI_Attribute_GetDef(Host::FillAttribute, 1, &stored), NoError);
    // Handle sizes are in bytes. The ASSERT matters because the next check reads the first line,
    // which must lie inside the block.
    ASSERT_EQ(GS::GetHandleSize(reinterpret_cast<GSHandle>(stored.fillLines)), sizeof(Host::FillLine));
    EXPECT_EQ((*stored.fillLines)[0].frequency, 2.0);
    EXPECT_EQ(GS::GetHandleSize(reinterpret_cast<GSHandle>(stored.lineLengths)), 2 * sizeof(double));
    // No material was created, so index 1, valid for fills, is a bad index for this type. Indexes
    // count separately for each attribute type.
    ScopedDefinition none;
    EXPECT_EQ(ACAPI_Attribute_GetDef(Host::MaterialAttribute, 1, &none), APIERR_BADINDEX);
}

} // namespace
