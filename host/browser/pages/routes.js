// Every route that the index page lists, read with GET as the web interface reads it, each JSON answer
// taken apart with JSON.parse. A route the index lists that neither table below names fails the journey:
// a new route gets its read here.

// How a page reads a route with GET, by the route's fixed part: the request and what the answer is.
const READS = {
  "": { route: "?format=json", json: true },
  "info": { route: "info", json: true },
  "addon": { route: "addon", json: true },
  "localization": { route: "localization", json: true },
  "properties": { route: "properties", json: true },
  "config": { route: "config", json: true },
  "selection": { route: "selection", json: true },
  "pens": { route: "pens", json: true },
  "dialog": { route: "dialog?type=alert&title=Korvex&message=A%20message%20from%20the%20browser", json: true },
  "project_data": { route: "project_data?type=user_data&module=browser-routes&format=json", json: true },
  "addon_data": { route: "addon_data?type=file&module=browser-routes.txt", json: false },
  "temp": { route: "temp/", json: true },
  "favorite": { route: "favorite", json: true },
  "interface": { route: "interface/settings-dialog?element=wall", json: true },
  "plugin": { route: "plugin/plugin", json: true },
  // Without a url the route answers at once, and fetches nothing from the maker's servers.
  "download": { route: "download", status: 400, json: false },
};

// Routes that pages do not read with GET, and why.
const NOT_READ = {
  "event": "a long poll whose POST body names the counters it waits on (the long-polls journey)",
  "process": "takes a package's bytes with POST (the packages journey)",
  "process-file": "takes a local file's path with POST",
  "cef": "the bridge program's command channel, which the pages do not use",
};

// The route's fixed part: the description without its parameters and its list of operations.
function fixedPart(description) {
  return description.replace(/\[.*\]$/, "").replace(/(\/\([^)]*\))+$/, "");
}

function readOf(fixed) {
  if (fixed.startsWith("element/") || fixed.startsWith("attribute/"))
    return { route: `${fixed}?array=1`, json: true };
  return READS[fixed];
}

async function readRoute(api, journey, description) {
  const fixed = fixedPart(description);
  const read = readOf(fixed);
  if (!read) {
    journey.expect(fixed in NOT_READ, `route "${description}" is read with GET here or named as not read`);
    return;
  }
  const answer = await api.get(read.route);
  const status = read.status || 200;
  if (read.json) {
    journey.json(answer, `route "${description}"`, status);
    journey.expect(/^application\/json/.test(answer.contentType || ""), `route "${description}" answers JSON`, answer);
  } else {
    journey.expect(answer.status === status, `route "${description}": ${status}`, answer);
  }
}

export default async function (api, journey) {
  const index = await api.get("?format=json");
  const page = journey.json(index, "the index page as JSON");
  if (!page)
    return;
  journey.expect(page.title === "Korvex HTTPServer" && Array.isArray(page.handlers), "the index page's members", index);
  for (const description of page.handlers)
    await readRoute(api, journey, description);
  journey.report("routes", page.handlers);

  const html = await api.get("");
  journey.expect(html.status === 200 && /^text\/html/.test(html.contentType) && html.text.includes("/info<br/>"),
    "the index page as HTML lists the routes", html);
}
