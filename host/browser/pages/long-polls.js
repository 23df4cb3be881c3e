// Long polls held by the browser while another request changes the selection: "event" with the selection's
// change counter, and "selection" with listen=1. Both answer once the selection has changed, with the change.

// Time the polls are given to prove that they wait; they answer only after a change, so a poll that has
// answered before the change is a fault whatever the machine's speed.
const HOLD_MS = 500;

function pending(promise) {
  const state = { settled: false };
  promise.finally(() => { state.settled = true; });
  return state;
}

function selectedWalls(selection) {
  return Object.keys(selection?.wall || {}).sort();
}

async function select(api, journey, id) {
  const answer = await api.postJson("selection", { wall: [id] });
  journey.expect(answer.status === 200, "the selection set", answer);
}

export default async function (api, journey) {
  const walls = journey.json(await api.get("element/wall?array=1"), "the walls")?.elements?.map((wall) => wall.header.id) || [];
  if (!journey.expect(walls.length >= 2, "two walls to select"))
    return;
  await select(api, journey, walls[0]);

  // The selection's counter now: a counter that cannot be the current one answers at once with it.
  const now = await api.postJson("event", { selection: 2147483647 });
  const counter = journey.json(now, "the selection's change counter")?.selection;
  journey.expect(Number.isInteger(counter), "the event answer names the selection's counter", now);
  journey.json(await api.get("selection"), "the selection, kept for the listen poll");

  const eventPoll = api.postJson("event", { selection: counter });
  const listenPoll = api.get("selection?listen=1");
  const eventState = pending(eventPoll);
  const listenState = pending(listenPoll);
  await new Promise((resolve) => setTimeout(resolve, HOLD_MS));
  journey.expect(!eventState.settled, "the event poll waits while nothing changes");
  journey.expect(!listenState.settled, "the listen poll waits while nothing changes");

  await select(api, journey, walls[1]);
  const event = await eventPoll;
  const changed = journey.json(event, "the event poll's answer")?.selection;
  journey.expect(Number.isInteger(changed) && changed !== counter, "the event poll answers the selection's new counter", event);
  const listen = await listenPoll;
  journey.expect(JSON.stringify(selectedWalls(journey.json(listen, "the listen poll's answer"))) === JSON.stringify([walls[1]]),
    "the listen poll answers the new selection", listen);
  const selection = await api.get("selection");
  journey.expect(JSON.stringify(selectedWalls(journey.json(selection, "the selection read again"))) === JSON.stringify([walls[1]]),
    "the selection reads back", selection);
  journey.report("selected", walls[1]);
}
