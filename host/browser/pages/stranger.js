// A page of a foreign origin that knows where the web API is but not the access token: it is refused
// with 403 and can read nothing, neither through CORS nor around it, and changes nothing.

// What the web interface reads first; each is refused the same way.
const READS = ["info", "selection", "element/wall?array=1&user_data=1", "attribute/sandwich?array=1&user_data=1",
  "favorite", "addon_data?type=file&module=browser-notes.txt", "temp/", "?format=json"];

function refused(journey, answer, what) {
  journey.expect(answer.status === 403 && answer.text === "", `${what}: 403 with nothing to read`, answer);
}

// A script element is how a page reads another origin around CORS; a refused answer runs nothing.
function loadAsScript(url) {
  return new Promise((resolve) => {
    const script = document.createElement("script");
    script.src = url;
    script.onload = () => resolve("loaded");
    script.onerror = () => resolve("error");
    document.head.append(script);
  });
}

export default async function (api, journey) {
  for (const route of READS)
    refused(journey, await api.get(route), "without the token");
  refused(journey, await api.get("info", { token: "0".repeat(48) }), "with a made-up token");

  // Requests a page may send without a preflight (no header of its own, a plain text body): the token
  // check, not CORS, is what stops them.
  const wall = journey.values.wall;
  refused(journey, await api.post(`element/wall/${wall}`, JSON.stringify({ header: {}, user_data: journey.values.note }),
    { headers: { "Content-Type": "text/plain" } }), "a wall's user data posted as text");
  refused(journey, await api.post("selection", JSON.stringify({ wall: [wall] }), { headers: { "Content-Type": "text/plain" } }),
    "a selection posted as text");
  refused(journey, await api.post("addon_data?type=file&module=browser-notes.txt", "written by a stranger"),
    "add-on data posted as text");

  // A no-cors request gets an opaque answer: no status, no body.
  const opaque = await api.get("info", { mode: "no-cors" });
  journey.expect(opaque.type === "opaque" && opaque.status === 0 && opaque.text === "", "no-cors: an opaque answer", opaque);

  journey.expect(await loadAsScript(`${api.base}info`) === "error", "info loaded as a script fails");
}
