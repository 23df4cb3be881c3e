// Elements, attributes with their user data and favourites, read and written from the page and read back.

const NOTE = "written from the browser: \u00e9l\u00e9ment \u2713";

function sameId(a, b) {
  return String(a).replace(/[{}]/g, "").toUpperCase() === String(b).replace(/[{}]/g, "").toUpperCase();
}

function wallIds(journey, answer) {
  const walls = journey.json(answer, "the walls as an array");
  return walls && Array.isArray(walls.elements) ? walls.elements.map((wall) => wall.header.id) : [];
}

async function readWalls(api, journey) {
  const ids = wallIds(journey, await api.get("element/wall?array=1"));
  for (const id of ids) {
    const answer = await api.get(`element/wall/${id}?geometry=1&quantities=1&placement=1`);
    const wall = journey.json(answer, "one wall");
    journey.expect(wall && sameId(wall.header.id, id) && wall.geometry && wall.quantities && wall.placement,
      "the wall asked for, with its geometry, quantities and placement", answer);
  }
  journey.report("walls", ids);
  return ids;
}

async function writeWallUserData(api, journey, id) {
  const note = { properties: { unique: { Checked: NOTE } } };
  const written = await api.postJson(`element/wall/${id}`, { header: {}, user_data: note });
  journey.expect(written.status === 200, "a wall's user data written", written);
  const answer = await api.get(`element/wall/${id}?user_data=1`);
  const wall = journey.json(answer, "the wall read back");
  journey.expect(wall?.user_data?.properties?.unique?.Checked === NOTE, "the wall's user data reads back", answer);
}

async function makeAndDeleteWall(api, journey, count) {
  const placement = { ref_line: { beg: { x: 20, y: 0 }, end: { x: 24, y: 0 } }, height: 2.5, thickness: 0.2 };
  const made = await api.postJson("element/wall", { elements: [{ header: { type: "wall" }, placement }] });
  const ids = journey.json(made, "a wall made");
  const id = Array.isArray(ids) ? ids[0] : undefined;
  journey.expect(typeof id === "string" && id !== "", "the new wall's id", made);
  journey.expect(wallIds(journey, await api.get("element/wall?array=1")).length === count + 1, "one wall more");
  const deleted = await api.postJson("element/wall", { delete_elements: [id] });
  journey.expect(deleted.status === 200, "the new wall deleted", deleted);
  journey.expect(wallIds(journey, await api.get("element/wall?array=1")).length === count, "as many walls as before");
}

function attributeNamed(list, name) {
  return (list?.attributes || []).find((attribute) => attribute.header.name === name);
}

// A building material made with its user data, a composite's user data changed; both read back.
async function writeAttributes(api, journey) {
  const material = { header: { name: "Browser EPS" }, details: { manufacturer: "Korvex" },
    user_data: { properties: { unique: { Checked: NOTE } } } };
  const made = await api.postJson("attribute/building_material", material);
  const created = journey.json(made, "a building material made");
  journey.expect(created && /^\d+$/.test(created.id), "the new building material's index", made);
  const listed = await api.get("attribute/building_material?array=1&user_data=1");
  const found = attributeNamed(journey.json(listed, "the building materials"), "Browser EPS");
  journey.expect(found?.user_data?.properties?.unique?.Checked === NOTE && sameId(found.header.id, created?.id),
    "the building material reads back with its user data", listed);

  const composite = journey.json(await api.get("attribute/sandwich/1?user_data=1"), "a composite");
  const userData = composite?.user_data || {};
  userData.properties.unique.Checked = NOTE;
  const changed = await api.postJson("attribute/sandwich/1", { user_data: userData });
  journey.expect(changed.status === 200, "the composite's user data written", changed);
  const readBack = await api.get("attribute/sandwich/1?user_data=1");
  const again = journey.json(readBack, "the composite read back");
  journey.expect(again?.user_data?.properties?.unique?.Checked === NOTE && again.user_data.properties.unique.guid
    === composite?.user_data?.properties?.unique?.guid, "the composite's user data reads back, its catalogue id kept", readBack);
  journey.report("material", created?.id);
}

async function readFavorites(api, journey) {
  const tree = journey.json(await api.get("favorite"), "the favourites");
  const names = tree?._favorites || [];
  journey.expect(names.length > 0, "favourites in the root folder");
  for (const name of names) {
    const answer = await api.get(`favorite/${encodeURIComponent(name)}`);
    const favorite = journey.json(answer, `the favourite ${name}`);
    journey.expect(favorite?.element?.header?.type !== undefined, `the favourite ${name}'s element`, answer);
  }
  journey.report("favorites", names);
}

export default async function (api, journey) {
  const walls = await readWalls(api, journey);
  if (walls.length === 0)
    return;
  await writeWallUserData(api, journey, walls[0]);
  await makeAndDeleteWall(api, journey, walls.length);
  await writeAttributes(api, journey);
  await readFavorites(api, journey);
}
