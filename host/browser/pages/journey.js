// Runs the journey script that the page's address names (#script=...&api=...&token=...) against the web API
// and keeps its checks. The test reads the outcome from window.korvexJourney: the number of checks, the
// failures (what was expected, the route, what the browser saw) and the values the script reports for the
// test's own checks against the project.
import { KorvexApi, parsed } from "./korvex-web.js";

const address = new URLSearchParams(location.hash.slice(1));

// What a failed check shows of an answer: its status, content type and the start of its body, or the error
// that fetch gave (a refused CORS check among them), or what JSON.parse said of it.
function describe(answer) {
  if (!answer)
    return "";
  if (answer.error)
    return `fetch failed: ${answer.error}`;
  let text = `status ${answer.status} "${answer.statusText}" (${answer.type}), Content-Type ${answer.contentType}`;
  if (answer.text !== undefined)
    text += `, body ${JSON.stringify(answer.text.slice(0, 300))}`;
  if (answer.bytes !== undefined)
    text += `, ${answer.bytes.length} bytes`;
  if (answer.parseError)
    text += `; JSON.parse: ${answer.parseError}`;
  return text;
}

class Journey {
  constructor(values) {
    this.values = values;
    this.outcome = { checks: 0, failures: [], seen: {} };
  }

  // One check; a failure names the route and what the browser saw of its answer.
  expect(condition, what, answer) {
    this.outcome.checks += 1;
    if (!condition)
      this.outcome.failures.push({ what, route: answer ? `${answer.method} /${answer.route}` : "", seen: describe(answer) });
    return Boolean(condition);
  }

  // The parsed value of an answer that must be 200 with JSON (undefined when it is not).
  json(answer, what, status = 200) {
    const value = answer.status === status ? parsed(answer) : undefined;
    this.expect(answer.status === status && answer.parseError === undefined, `${what}: ${status} with JSON`, answer);
    return value;
  }

  // A value for the test's checks against the project the host keeps.
  report(name, value) {
    this.outcome.seen[name] = value;
  }
}

window.korvexJourney = (async () => {
  const journey = new Journey(JSON.parse(address.get("values") || "{}"));
  try {
    const api = new KorvexApi(address.get("api"), address.get("token") || "");
    const script = await import(`./${address.get("script")}`);
    await script.default(api, journey);
  } catch (error) {
    journey.outcome.failures.push({ what: "the journey's script stopped", route: "", seen: String(error.stack || error) });
  }
  return journey.outcome;
})();
