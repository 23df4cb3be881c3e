// Packages as the web interface hands them over: fetched from its own origin and posted to "process" with
// fetch. A drawing package (an SVG and a DXF) is placed in the project; a catalogue package makes a building
// material and a composite with its favourite, which the page then reads back.

// A package is refused with 400 while the one before is still processed; the page asks again for this long.
const BUSY_BOUND_MS = 180000;

async function postPackage(api, journey, name) {
  const fetched = await fetch(name);
  journey.expect(fetched.ok, `the package ${name} from the page's origin`);
  const bytes = await fetched.blob();
  const headers = { "Content-Type": "application/zip", "Content-Disposition": `attachment; filename="${name}"`,
    "X-Korvex-Operation": "process" };
  const deadline = Date.now() + BUSY_BOUND_MS;
  for (;;) {
    const answer = await api.post("process", bytes, { headers });
    if (answer.status !== 400 || Date.now() > deadline)
      return answer;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

function names(list) {
  return (list?.attributes || []).map((attribute) => attribute.header?.name ?? attribute.name);
}

export default async function (api, journey) {
  const drawings = await postPackage(api, journey, "drawings.zip");
  // 202: the drawings wait for their placement, which the host's main thread runs after the answer.
  journey.expect(drawings.status === 202, "the drawing package accepted for placement", drawings);

  const catalogue = await postPackage(api, journey, "catalogue.zip");
  journey.expect(catalogue.status === 200 && catalogue.text.includes("Browser wall 250"),
    "the catalogue package processed, its composite named in the answer", catalogue);

  const composites = journey.json(await api.get("attribute/sandwich?array=1"), "the composites");
  journey.expect(names(composites).includes("Browser wall 250"), "the package's composite is listed");
  const materials = journey.json(await api.get("attribute/building_material?array=1"), "the building materials");
  journey.expect(names(materials).includes("Browser mineral wool"), "the package's building material is listed");

  const tree = journey.json(await api.get("favorite"), "the favourites");
  journey.expect((tree?._favorites || []).includes("Browser wall 250"), "the composite's favourite is listed");
  const answer = await api.get(`favorite/${encodeURIComponent("Browser wall 250")}`);
  const favorite = journey.json(answer, "the composite's favourite");
  journey.expect(favorite?.element?.attributes?.structure_type === "composite", "the favourite's wall is of the composite",
    answer);
}
