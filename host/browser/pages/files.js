// Files through the web API: a temporary file of the host listed and read whole and in ranges (streamed in
// chunks), and the add-on's and the project's data stores written and read back, text and bytes alike.

// The largest piece of a streamed body; ranges that cross its boundaries read as well as those within.
const CHUNK = 65529;

function sameBytes(a, b) {
  return a !== undefined && a.length === b.length && a.every((byte, i) => byte === b[i]);
}

async function readTemporaryFile(api, journey, folder, name) {
  const expected = new Uint8Array(await (await fetch(name)).arrayBuffer());
  const root = journey.json(await api.get("temp/"), "the temporary folder listed");
  journey.expect((root || []).some((entry) => entry.name === folder && entry.type === "dir"), "the folder is listed");
  const listing = await api.get(`temp/${folder}`);
  const entries = journey.json(listing, "the file's folder listed");
  journey.expect(entries?.length === 1 && entries[0].name === name && entries[0].type === "file"
    && entries[0].size === expected.length, "the file listed with its size", listing);
  const info = await api.get(`temp/${folder}/${name}?type=info`);
  journey.expect(journey.json(info, "the file's information")?.size === expected.length, "the file's size", info);

  const whole = await api.get(`temp/${folder}/${name}?type=get`, { binary: true });
  journey.expect(whole.status === 200 && sameBytes(whole.bytes, expected), "the file read whole", whole);
  const size = expected.length;
  const ranges = [[0, 10], [1000, CHUNK], [CHUNK - 5, CHUNK + 10], [3 * CHUNK, 2 * CHUNK + 1], [size - 7, 100],
    [size, 10], [size + 100, 10]];
  for (const [offset, length] of ranges) {
    const part = await api.get(`temp/${folder}/${name}?type=get&offset=${offset}&size=${length}`, { binary: true });
    journey.expect(part.status === 200 && sameBytes(part.bytes, expected.slice(offset, offset + length)),
      `${length} bytes from ${offset}`, part);
  }
}

async function writeAndRead(api, journey, route, body, expected) {
  const written = await api.post(route, body);
  journey.expect(written.status === 200, `${route} written`, written);
  const read = await api.get(route, { binary: true });
  journey.expect(read.status === 200 && sameBytes(read.bytes, expected), `${route} reads back`, read);
}

async function addonData(api, journey) {
  const text = "Notes of the browser: \u010dern\u00fd \u2713\n";
  await writeAndRead(api, journey, "addon_data?type=file&module=browser-notes.txt", text, new TextEncoder().encode(text));
  const bytes = new Uint8Array(1024).map((_, i) => i % 256);
  await writeAndRead(api, journey, "addon_data?type=file&module=browser-bytes.bin", bytes, bytes);
  const never = await api.get("addon_data?type=file&module=never-written.txt");
  journey.expect(never.status === 200 && never.text === "", "a module never written reads empty", never);
}

async function projectData(api, journey) {
  const document = { properties: { unique: { colour: "red", note: "from the browser \u2713" } } };
  const route = "project_data?type=user_data&module=browser&format=json";
  const stored = await api.post(route, JSON.stringify(document), { headers: { "Content-Type": "application/json" } });
  journey.expect(stored.status === 200, "project user data stored as JSON", stored);
  const read = await api.get(route);
  journey.expect(journey.json(read, "project user data as JSON")?.properties?.unique?.note === "from the browser \u2713",
    "project user data reads back", read);

  const text = "<note>kept as it came \u2713</note>";
  await writeAndRead(api, journey, "project_data?type=user_data&module=browser-text", text, new TextEncoder().encode(text));
  await writeAndRead(api, journey, "project_data?type=file&module=browser-notes", text, new TextEncoder().encode(text));
}

export default async function (api, journey) {
  await readTemporaryFile(api, journey, journey.values.folder, journey.values.name);
  await addonData(api, journey);
  await projectData(api, journey);
}
