// The page: takes a song, asks the worker to convert it, and shows what comes back. It
// converts nothing itself: every byte offered for download is the programs' own.
"use strict";

const $ = (id) => document.getElementById(id);

const state = {
  song: null, // { name, bytes }
  part: null, // { track, channel } chosen by the user, or null for the programs' own choice
  busy: false,
  queued: null, // the request to send when the worker is free
  nextId: 1,
  shownId: 0,
  urls: [], // object URLs of the result shown, released when it is replaced
  rowSeconds: 30, // the time a row of the picture shows: the programs say
};

// The worker runs worker.js and the WebAssembly module's loader, both inside this page,
// started from a blob: a page opened from disk may not load a worker from a file.
const worker = new Worker(URL.createObjectURL(new Blob([$("worker-script").textContent], { type: "text/javascript" })));
let workerReady = false;
// The most of a song the converter reads, known once the worker is ready.
let announceInputLimit;
const inputLimit = new Promise((resolve) => (announceInputLimit = resolve));

worker.onmessage = (event) => {
  const message = event.data;
  if (message.type === "ready") {
    workerReady = true;
    announceInputLimit(message.inputLimit);
    document.body.dataset.ready = "true";
    setStatus(state.song ? "Converting…" : "Ready: drop a MIDI file, or choose one.");
    sendNext();
  } else if (message.type === "broken") {
    setStatus("This browser could not start the converter: " + message.message);
  } else if (message.type === "started") {
    startClock();
  } else if (message.type === "result") {
    state.busy = false;
    if (!sendNext()) stopClock();
    if (message.result.id >= state.shownId) {
      show(message.result);
      document.body.dataset.milliseconds = message.result.milliseconds;
      document.body.dataset.results = Number(document.body.dataset.results || 0) + 1;
    }
    markBusy();
  }
};

function setStatus(text) {
  $("status").textContent = text;
}

// For whoever watches the page (its tests): whether a conversion is under way, and how
// many results it has shown.
function markBusy() {
  document.body.dataset.busy = String(state.busy || state.queued !== null);
}

// The conversion is one call into the programs: what the page shows of its progress is the
// time it has taken so far, counted here while the worker works.
let clock = null;

function startClock() {
  const started = performance.now();
  clearInterval(clock);
  const tick = () => {
    $("elapsed").textContent = `${((performance.now() - started) / 1000).toFixed(1)} s`;
    setStatus(`Converting ${state.song.name}…`);
  };
  tick();
  clock = setInterval(tick, 100);
}

function stopClock() {
  clearInterval(clock);
  clock = null;
  $("progress-box").hidden = true;
}

// ---- What is asked -------------------------------------------------------------------

// tvcsong's options for what the controls say, one argument each.
function options() {
  const args = ["--chord", $("chord").value];
  const transpose = $("transpose").value.trim();
  if (transpose !== "") args.push("--transpose", transpose);
  const from = $("bars-from").value.trim(), to = $("bars-to").value.trim();
  // Half a section is passed as it stands: tvcsong says what --bars takes.
  if (from !== "" || to !== "") args.push("--bars", `${from}-${to}`);
  if (state.part) {
    args.push("--track", String(state.part.track));
    if (state.part.channel !== null) args.push("--channel", String(state.part.channel));
  }
  return args;
}

function request() {
  if (!state.song) return;
  state.queued = { id: state.nextId++, song: state.song.bytes.slice(0), name: state.song.name, options: options() };
  $("progress-box").hidden = false;
  setStatus(`Converting ${state.song.name}…`);
  sendNext();
  markBusy();
}

function sendNext() {
  if (state.busy || !workerReady || !state.queued) return false;
  const job = state.queued;
  state.queued = null;
  state.busy = true;
  state.shownId = job.id;
  worker.postMessage(job, [job.song]);
  return true;
}

async function takeFile(file) {
  if (!file) return;
  // One byte past the limit is enough for the converter to refuse a song too large, and
  // the page never holds a file of gigabytes.
  const limit = await inputLimit;
  state.song = { name: file.name, bytes: await file.slice(0, limit + 1).arrayBuffer() };
  state.part = null;
  request();
}

// ---- What comes back -----------------------------------------------------------------

// The rows of --list's table: each with the track and channel it names.
function parseList(list) {
  const lines = list.split("\n");
  const head = lines.findIndex((line) => /^\s*track\s+channel\b/.test(line));
  if (head < 0) return { head: "", rows: [], after: "" };
  let end = head + 1;
  while (end < lines.length && lines[end].trim() !== "") end++;
  const rows = lines.slice(head + 1, end).map((line) => {
    const [track, channel] = line.trim().split(/\s+/);
    return { line, track: Number(track), channel: channel === "-" ? null : Number(channel) };
  });
  return { head: lines[head], rows, after: lines.slice(end).join("\n") };
}

// taken: the part tvcsong took ({ track, channel }), or null.
function showParts(list, taken) {
  const table = parseList(list);
  $("parts-head").textContent = table.head;
  $("parts-rest").textContent = table.after.trim();
  const box = $("parts");
  const hadFocus = box.contains(document.activeElement);
  box.replaceChildren();
  for (const row of table.rows) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = row.line;
    button.dataset.track = row.track;
    if (row.channel === null) {
      button.disabled = true; // no notes to take
    } else {
      button.dataset.channel = row.channel;
      const isTaken = taken && taken.track === row.track && taken.channel === row.channel;
      button.classList.toggle("taken", Boolean(isTaken));
      button.setAttribute("aria-pressed", isTaken ? "true" : "false");
      button.setAttribute("aria-label", `track ${row.track}, channel ${row.channel}${isTaken ? ", taken" : ""}: ${row.line.trim()}`);
      button.addEventListener("click", () => {
        state.part = { track: row.track, channel: row.channel };
        request();
      });
    }
    box.append(button);
  }
  $("parts-box").hidden = table.rows.length === 0;
  // The keyboard stays where it was: on the part now taken.
  const focus = hadFocus && (box.querySelector(".taken") || box.querySelector("button:not(:disabled)"));
  if (focus) focus.focus();
}

function releaseUrls() {
  for (const url of state.urls) URL.revokeObjectURL(url);
  state.urls = [];
}

const kTypes = { wav: "audio/wav", svg: "image/svg+xml", mid: "audio/midi", cas: "application/octet-stream", txt: "text/plain" };

function objectUrl(output) {
  const extension = output.name.split(".").pop();
  const url = URL.createObjectURL(new Blob([output.bytes], { type: kTypes[extension] || "application/octet-stream" }));
  state.urls.push(url);
  return url;
}

const kDownloads = [
  ["cas", "for an emulator"],
  ["tape", "the tape sound, to play into a real TVC"],
  ["listing", "the BASIC listing"],
  ["melody", "the melody file midi2tvc reads"],
  ["preview", "the preview sound"],
  ["picture", "the picture"],
];

function showDownloads(outputs) {
  const list = $("downloads");
  list.replaceChildren();
  for (const [role, what] of kDownloads) {
    const output = outputs.find((o) => o.role === role);
    if (!output) continue;
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.href = objectUrl(output);
    link.download = output.name;
    link.dataset.role = role;
    link.textContent = output.name;
    item.append(link, ` (${output.size.toLocaleString("en")} bytes): ${what}`);
    list.append(item);
  }
}

function showPicture(outputs) {
  const picture = outputs.find((o) => o.role === "picture");
  const box = $("picture");
  box.replaceChildren();
  if (!picture) return;
  const svg = new DOMParser().parseFromString(new TextDecoder().decode(picture.bytes), "image/svg+xml").documentElement;
  if (svg.nodeName !== "svg") return;
  const cursor = document.createElementNS("http://www.w3.org/2000/svg", "line");
  cursor.id = "cursor";
  cursor.setAttribute("stroke", "#d0021b");
  cursor.setAttribute("stroke-width", "2");
  cursor.setAttribute("visibility", "hidden");
  svg.append(cursor);
  box.append(document.importNode(svg, true));
}

function showChanges(changes) {
  const table = $("changes");
  table.tBodies[0].replaceChildren();
  for (const [where, what] of changes) {
    const row = table.tBodies[0].insertRow();
    row.insertCell().textContent = where;
    row.insertCell().textContent = what;
  }
  $("changes-box").hidden = changes.length === 0;
}

// A song too long for the TVC: tvcsong names the bars that fit, and one press takes them.
function offerSection(messages) {
  const fits = /\(--bars (\d+)-(\d+)\)\s*$/.exec(messages);
  const button = $("take-section");
  button.hidden = !fits;
  if (!fits) return;
  button.textContent = `Take bars ${fits[1]} to ${fits[2]}, which fit`;
  button.onclick = () => {
    $("bars-from").value = fits[1];
    $("bars-to").value = fits[2];
    request();
  };
}

function show(result) {
  releaseUrls();
  const failed = result.status !== 0;
  $("error").hidden = !failed;
  $("error").textContent = failed ? result.messages.trim() : "";
  offerSection(failed ? result.messages : "");
  showParts(result.catalogue, result.chosen);
  $("result").hidden = failed;
  if (failed) {
    setStatus(`${state.song.name} was not converted.`);
    return;
  }
  $("report").textContent = (result.messages + result.report).trim();
  showChanges(result.changes);
  state.rowSeconds = result.rowSeconds;
  showDownloads(result.outputs);
  showPicture(result.outputs);
  const preview = result.outputs.find((o) => o.role === "preview");
  $("player").src = preview ? objectUrl(preview) : "";
  setStatus(`${state.song.name}: converted in ${(result.milliseconds / 1000).toFixed(2)} s.`);
}

// ---- The cursor over the picture while the preview plays -------------------------------

// The picture wraps its time line into rows (<g class="row">), each as long as
// state.rowSeconds; a row's "tvc-band" spans the whole of its time. The cursor stands in
// the row of the moment, from the row's top to the foot of the TVC's notes.
function placeCursor(svg, seconds) {
  const rows = svg.querySelectorAll("g.row");
  const index = Math.min(Math.floor(seconds / state.rowSeconds), rows.length - 1);
  const row = rows[index];
  const band = row && row.querySelector(".tvc-band");
  if (!band) return null;
  const x = Number(band.getAttribute("x")), width = Number(band.getAttribute("width"));
  const bottom = Number(band.getAttribute("y")) + Number(band.getAttribute("height"));
  const at = x + ((seconds - index * state.rowSeconds) / state.rowSeconds) * width;
  const cursor = svg.querySelector("#cursor");
  if (cursor.parentNode !== row) row.append(cursor);
  for (const [name, value] of [["x1", at], ["x2", at], ["y1", 0], ["y2", bottom]]) cursor.setAttribute(name, value);
  return cursor;
}

function moveCursor() {
  const svg = $("picture").querySelector("svg");
  const player = $("player");
  const cursor = svg && svg.querySelector("#cursor");
  if (cursor) {
    const placed = placeCursor(svg, player.currentTime);
    cursor.setAttribute("visibility", placed && (player.currentTime > 0 || !player.paused) ? "visible" : "hidden");
    if (placed && !player.paused) placed.scrollIntoView({ block: "nearest", inline: "nearest" });
  }
  if (!player.paused) requestAnimationFrame(moveCursor);
}

$("player").addEventListener("play", () => requestAnimationFrame(moveCursor));
$("player").addEventListener("seeked", moveCursor);
$("player").addEventListener("timeupdate", moveCursor);

// ---- The controls ----------------------------------------------------------------------

$("song").addEventListener("change", (event) => takeFile(event.target.files[0]));
$("options").addEventListener("submit", (event) => {
  event.preventDefault();
  request();
});
for (const id of ["chord", "transpose", "bars-from", "bars-to"]) $(id).addEventListener("change", request);

const drop = $("drop");
for (const type of ["dragenter", "dragover"]) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
}
for (const type of ["dragleave", "drop"]) document.addEventListener(type, () => drop.classList.remove("over"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  takeFile(event.dataTransfer.files[0]);
});

// The controls answer from here on; the converter may still be loading in its worker.
document.body.dataset.controls = "ready";
