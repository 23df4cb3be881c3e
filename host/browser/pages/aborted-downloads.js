// Downloads that a page gives up, as a page does when the user moves on: each fetch of the add-on's data is
// aborted (AbortController) once the first bytes of its answer have come. The host serves on, and the test
// checks that it showed the user nothing for them.
import { TOKEN_HEADER } from "./korvex-web.js";

export default async function (api, journey) {
  const route = journey.values.route;
  for (let n = 0; n < journey.values.count; n += 1) {
    const controller = new AbortController();
    const seen = { method: "GET", route };
    try {
      const response = await fetch(api.base + route, {
        headers: { [TOKEN_HEADER]: api.token }, cache: "no-store", signal: controller.signal,
      });
      seen.status = response.status;
      seen.statusText = response.statusText;
      seen.type = response.type;
      seen.contentType = response.headers.get("Content-Type");
      const first = await response.body.getReader().read();
      journey.expect(response.status === 200 && first.value?.length > 0, `download ${n + 1} began`, seen);
    } catch (error) {
      seen.error = String(error);
      journey.expect(false, `download ${n + 1} began`, seen);
    }
    controller.abort();
  }
  const info = await api.get("info");
  journey.expect(info.status === 200, "the status route after the aborted downloads", info);
}
