// The web interface's client of the add-on's web API, as the maker's pages call it from their own origin:
// every request carries the access token in the header "X-Korvex-Access-Token" (the page learns the API's
// address and the token from its own address), and JSON answers are read as text and taken apart with
// JSON.parse.

export const TOKEN_HEADER = "X-Korvex-Access-Token";

// A request that hangs ends here and says so, rather than holding the page for ever; the add-on's long
// polls answer within 30 s.
const REQUEST_BOUND_MS = 120000;

export class KorvexApi {
  constructor(base, token) {
    this.base = base;
    this.token = token;
  }

  // One request; answers all the page can see of the answer: the status and its text, the response type
  // ("cors", or "opaque" for a no-cors request), the content type and the body (text, or bytes when binary
  // is set), or the error that fetch gave instead.
  async request(method, route, { body, headers = {}, binary = false, token = this.token, mode = "cors" } = {}) {
    const sent = { ...headers };
    if (token)
      sent[TOKEN_HEADER] = token;
    const answer = { method, route };
    try {
      const response = await fetch(this.base + route, {
        method, headers: sent, body, mode, cache: "no-store", signal: AbortSignal.timeout(REQUEST_BOUND_MS),
      });
      answer.status = response.status;
      answer.statusText = response.statusText;
      answer.type = response.type;
      answer.contentType = response.headers.get("Content-Type");
      if (binary)
        answer.bytes = new Uint8Array(await response.arrayBuffer());
      else
        answer.text = await response.text();
    } catch (error) {
      answer.error = String(error);
    }
    return answer;
  }

  get(route, options) {
    return this.request("GET", route, options);
  }

  post(route, body, options = {}) {
    return this.request("POST", route, { ...options, body });
  }

  postJson(route, value) {
    return this.post(route, JSON.stringify(value), { headers: { "Content-Type": "application/json" } });
  }
}

// The value of a JSON answer; undefined when JSON.parse refuses the text, whose complaint is kept in the
// answer (parseError) for the report.
export function parsed(answer) {
  if (answer.text === undefined)
    return undefined;
  try {
    return JSON.parse(answer.text);
  } catch (error) {
    answer.parseError = String(error);
    return undefined;
  }
}
