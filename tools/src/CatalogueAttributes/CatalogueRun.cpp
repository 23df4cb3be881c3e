/*
 * Feeds one parsed catalogue to the creator and records a step per create or assignment. A failing
 * step does not stop the run: its code is kept and the next record follows.
 */
#include "CatalogueAttributes/CatalogueRun.h"

#include "Catalogue/CMaterialXMLParser.h"
#include "CatalogueAttributes/ACAttributeCreator.h"

std::vector<CatalogueRunStep> RunCatalogue(ACAttributeCreator& creator, const CMaterialXMLParser& catalogue,
    std::wstring& report)
{
    std::vector<CatalogueRunStep> steps;
    auto step = [&](const char* kind, auto create) {
        // The entry is added first so that the create can write the name straight into it; the
        // reference stays good because no create adds to the vector.
        CatalogueRunStep& done = steps.emplace_back(CatalogueRunStep{kind, {}, 0});
        done.result = create(done.name);
    };
    for (const std::unique_ptr<FillStruct>& fill : catalogue.GetFills())
        step("fill", [&](std::wstring& name) { return creator.CreateFill(*fill, name); });
    for (const MaterialStruct& material : catalogue.GetMaterials())
        step("material", [&](std::wstring& name) { return creator.CreateSurfaceMaterial(material, name); });
    for (const BuildingMaterialStruct& material : catalogue.GetBuildingMaterials())
        step("buildingMaterial", [&](std::wstring& name) { return creator.CreateBuildingMaterial(material, name); });
    for (const ProfileStruct& profile : catalogue.GetProfiles())
        step("profile", [&](std::wstring& name) { return creator.CreateProfile(profile, name); });
    for (const CompositeStruct& composite : catalogue.GetComposites())
        step("composite", [&](std::wstring& name) { return creator.CreateComposite(composite, name, report); });
    // Assignment has its own pass after all composites are made, since it needs the host index the
    // creator remembered for the composite.
    for (const CompositeStruct& composite : catalogue.GetComposites())
        if (composite.applyOnSelection)
            step("assign", [&](std::wstring& name) {
                // The count of changed elements is dropped; only the code is kept in the step.
                int32_t changed = 0;
                return creator.AssignCompositeToSelection(composite, name, changed);
            });
    return steps;
}
