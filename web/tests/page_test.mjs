// tvcsong.html in a real browser, opened from disk: a table of songs given through its
// file input, each download compared byte for byte with what the native tvcsong writes for
// the same song and options, the parts and the part taken against tvcsong --list, the
// errors against tvcsong's own words, and the page answering while a long song converts.
//
//   node page_test.mjs --page tvcsong.html --tvcsong PROGRAM
//        --python /usr/bin/python3 --midi-tool midi_tool.py --abc2midi abc2midi [--browser chromium|firefox]
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, copyFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:http";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import puppeteer from "puppeteer-core";

const { values: args } = parseArgs({
  options: {
    page: { type: "string" },
    tvcsong: { type: "string" },
    python: { type: "string" },
    "midi-tool": { type: "string" },
    abc2midi: { type: "string" },
    browser: { type: "string", default: "chromium" },
  },
});

for (const key of ["page", "tvcsong", "midi-tool"]) args[key] = resolve(args[key]);
const work = mkdtempSync(join(tmpdir(), "tvcsong-page-"));
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
}

// ---- The songs -------------------------------------------------------------------------

// A reel with chord symbols: abc2midi plays them on channels of their own, with more
// notes than the tune.
const kReel = `X:1
T:Cnoc na Gaoithe
M:4/4
L:1/8
Q:1/4=160
K:D
"D"FAAB A2FA|"G"B2dB "D"AFEF|"D"DFAF "A"E2CE|"D"DFEC D4:|
"D"d2fd "G"B2dB|"D"AFAd "A"c2ec|"D"d2fd "G"BdAF|"A"GFEC "D"D4:|
`;

function song(kind, seed, name, bars) {
  const out = join(work, name);
  execFileSync(args.python, [args["midi-tool"], "song", kind, String(seed), out, ...(bars ? [String(bars)] : [])]);
  return out;
}

function folk(name) {
  const abc = join(work, "reel.abc"), out = join(work, name);
  writeFileSync(abc, kReel);
  execFileSync(args.abc2midi, [abc, "-o", out], { stdio: "ignore" });
  return out;
}

function bytesFile(name, bytes) {
  const out = join(work, name);
  writeFileSync(out, bytes);
  return out;
}

// ---- What the native program writes ----------------------------------------------------

const kOutputs = [
  ["cas", "--cas", ".cas"],
  ["tape", "--tape", ".tape.wav"],
  ["listing", "--listing", ".txt"],
  ["preview", "--preview", ".preview.wav"],
  ["picture", "--picture", ".svg"],
  ["melody", "--melody", ".melody.mid"],
];

// tvcsong run on a copy of the song with every output named, in a folder of its own.
function native(songPath, options) {
  const folder = mkdtempSync(join(work, "native-"));
  const name = songPath.split("/").pop(), stem = name.replace(/\.[^.]*$/, "");
  copyFileSync(songPath, join(folder, name));
  const named = kOutputs.flatMap(([, option, extension]) => [option, stem + extension]);
  const run = spawnSync(args.tvcsong, [...options, ...named, "--", name], { cwd: folder, encoding: "utf8" });
  const files = {};
  if (run.status === 0) {
    for (const [role, , extension] of kOutputs) files[role] = readFileSync(join(folder, stem + extension));
  }
  const list = spawnSync(args.tvcsong, ["--list", "--", name], { cwd: folder, encoding: "utf8" });
  const verbose = spawnSync(args.tvcsong, ["--verbose", ...options, "--listing", "verbose.txt", "--", name],
                            { cwd: folder, encoding: "utf8" });
  const changes = verbose.stdout.split("\n").filter((line) => /^  bar \d/.test(line)).map((line) => line.trim());
  return { status: run.status, stderr: run.stderr, list: list.stdout, changes, files };
}

const kDownloadNames = { cas: ".cas", tape: ".tape.wav", listing: ".txt", melody: ".melody.mid", preview: ".preview.wav", picture: ".svg" };

// ---- The page --------------------------------------------------------------------------

const asRoot = process.getuid && process.getuid() === 0;
const browser = await puppeteer.launch({
  browser: args.browser === "firefox" ? "firefox" : "chrome",
  executablePath: args.browser === "firefox" ? "/usr/bin/firefox-esr" : "/usr/bin/chromium",
  headless: true,
  userDataDir: mkdtempSync(join(work, "profile-")),
  args: args.browser === "firefox" ? [] : [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", ...(asRoot ? ["--no-sandbox"] : []),
  ],
});
const page = await browser.newPage();
const requests = [];
page.on("request", (request) => requests.push(request.url()));
page.on("pageerror", (error) => check(false, `no error in the page's script: ${error.message}`));

const opened = Date.now();
await page.goto(pathToFileURL(resolve(args.page)).href);
const usableAfter = Date.now() - opened;
await page.waitForFunction(() => document.body.dataset.ready === "true", { timeout: 30000 });
check(await page.$eval("#song", (input) => !input.disabled), `the file input is usable (${usableAfter} ms after opening)`);

async function shown() {
  return Number(await page.evaluate(() => document.body.dataset.results || 0));
}

// Waits for the next result the page shows after `action`.
async function afterResult(action) {
  const before = await shown();
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.results || 0) > n && document.body.dataset.busy === "false",
                             { timeout: 120000 }, before);
}

async function give(path) {
  const input = await page.$("#song");
  await afterResult(() => input.uploadFile(path));
}

// The controls set without a conversion; convert() asks for one with them.
async function setControls({ chord = "high", transpose = "", bars = ["", ""] }) {
  await page.evaluate((c, t, from, to) => {
    document.getElementById("chord").value = c;
    document.getElementById("transpose").value = t;
    document.getElementById("bars-from").value = from;
    document.getElementById("bars-to").value = to;
  }, chord, transpose, bars[0], bars[1]);
}

async function convert() {
  await afterResult(() => page.click("#convert"));
}

async function downloads() {
  return page.evaluate(async () => {
    const out = {};
    for (const link of document.querySelectorAll("#downloads a")) {
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      out[link.dataset.role] = { name: link.download, base64: btoa(text) };
    }
    return out;
  });
}

async function partsShown() {
  return page.evaluate(() => [...document.querySelectorAll("#parts button")].map((b) => ({
    text: b.textContent, taken: b.classList.contains("taken"), track: Number(b.dataset.track), channel: b.dataset.channel,
  })));
}

// The rows of --list's table and the part it takes unless told.
function listRows(list) {
  const lines = list.split("\n");
  const head = lines.findIndex((line) => /^\s*track\s+channel\b/.test(line));
  const rows = [];
  for (let k = head + 1; k < lines.length && lines[k].trim() !== ""; k++) rows.push(lines[k]);
  const chosen = /without --track and --channel: track (\d+), channel (\d+)/.exec(list);
  return { rows, chosen: chosen ? { track: Number(chosen[1]), channel: Number(chosen[2]) } : null };
}

async function compareDownloads(label, songPath, options, reference) {
  const stem = songPath.split("/").pop().replace(/\.[^.]*$/, "");
  const got = await downloads();
  for (const role of Object.keys(kDownloadNames)) {
    const link = got[role];
    check(link && link.name === stem + kDownloadNames[role], `${label}: the ${role} link is named ${stem}${kDownloadNames[role]}`);
    check(link && Buffer.from(link.base64, "base64").equals(reference.files[role]),
          `${label}: the ${role} download equals tvcsong's ${options.join(" ")}`);
  }
}

async function checkChanges(label, reference) {
  const shown = await page.$$eval("#changes tbody tr", (rows) => rows.map((row) => `${row.cells[0].textContent}: ${row.cells[1].textContent}`));
  check(JSON.stringify(shown) === JSON.stringify(reference.changes),
        `${label}: the change log shows tvcsong --verbose's ${reference.changes.length} changes`);
}

async function checkParts(label, reference, taken) {
  const expected = listRows(reference.list);
  const parts = await partsShown();
  check(JSON.stringify(parts.map((p) => p.text)) === JSON.stringify(expected.rows), `${label}: the parts shown are --list's rows`);
  const marked = parts.filter((p) => p.taken);
  const want = taken || expected.chosen;
  check(marked.length === 1 && marked[0].track === want.track && Number(marked[0].channel) === want.channel,
        `${label}: the part taken (track ${want.track}, channel ${want.channel}) is marked`);
  return parts;
}

// ---- The table -------------------------------------------------------------------------

const truncated = readFileSync(song("pop", 7, "cut.mid")).subarray(0, 14);
const cases = [
  { label: "pop with names", file: song("pop", 7, "Pop Song.mid"), controls: {} },
  { label: "pop without names", file: song("pop-unnamed", 8, "nameless.mid"), controls: { bars: ["3", "20"] } },
  { label: "folk tune", file: folk("reel.mid"), controls: { transpose: "-12" } },
  { label: "piano piece", file: song("piano", 9, "sonatina.mid"), controls: { chord: "first" }, click: true },
  { label: "damaged file", file: bytesFile("damaged.mid", truncated), fails: true },
  { label: "text file", file: bytesFile("notes.txt", "these are not notes\n"), fails: true },
  // Past the 64 MiB the command reads of a MIDI file: the page reads one byte past it.
  { label: "a file larger than any song", file: bytesFile("huge.mid", Buffer.alloc((64 << 20) + 1000, 0x4d)), fails: true },
  { label: "a song that needs a section", file: song("pop", 11, "long.mid", 2200), fails: true, section: ["1", "400"] },
];

function optionsOf({ chord = "high", transpose = "", bars = ["", ""] }, part) {
  const options = ["--chord", chord];
  if (transpose !== "") options.push("--transpose", transpose);
  if (bars[0] !== "") options.push("--bars", `${bars[0]}-${bars[1]}`);
  if (part) options.push("--track", String(part.track), "--channel", String(part.channel));
  return options;
}

for (const c of cases) {
  await setControls(c.controls || {});
  await give(c.file);
  if (c.fails) {
    const reference = native(c.file, optionsOf({}));
    const error = await page.$eval("#error", (e) => (e.hidden ? "" : e.textContent));
    check(reference.status !== 0 && error === reference.stderr.trim(), `${c.label}: the page shows tvcsong's words: ${error.split("\n")[0]}`);
    check(await page.$eval("#result", (result) => result.hidden), `${c.label}: no download is offered`);
    if (!c.section) continue;
    const named = /\(--bars (\d+)-(\d+)\)\s*$/.exec(reference.stderr);
    check(named && await page.$eval("#take-section", (b, f) => !b.hidden && b.textContent.includes(`bars ${f[1]} to ${f[2]}`), [...named]),
          `${c.label}: the page offers the bars tvcsong names`);
    // Half a section first: the words of tvcsong's usage error, and the page goes on.
    const half = { bars: [c.section[0], ""] };
    await setControls(half);
    await convert();
    const usage = native(c.file, optionsOf(half));
    check(usage.status === 2 && await page.$eval("#error", (e) => e.textContent) === usage.stderr.trim(),
          `${c.label}, bars ${c.section[0]}-: the page shows tvcsong's usage error`);
    const controls = { bars: c.section };
    await setControls(controls);
    await convert();
    const fits = native(c.file, optionsOf(controls));
    await checkParts(`${c.label}, bars ${c.section.join("-")}`, fits);
    await compareDownloads(`${c.label}, bars ${c.section.join("-")}`, c.file, optionsOf(controls), fits);
    await checkChanges(`${c.label}, bars ${c.section.join("-")}`, fits);
    continue;
  }
  const reference = native(c.file, optionsOf(c.controls));
  const parts = await checkParts(c.label, reference);
  await compareDownloads(c.label, c.file, optionsOf(c.controls), reference);
  await checkChanges(c.label, reference);
  if (c.click) {
    // Another part, chosen with the keyboard: its button focused, then Enter.
    const other = parts.find((p) => !p.taken && p.channel !== undefined);
    await afterResult(async () => {
      await page.focus(`#parts button[data-track="${other.track}"][data-channel="${other.channel}"]`);
      await page.keyboard.press("Enter");
    });
    const part = { track: other.track, channel: Number(other.channel) };
    const taken = native(c.file, optionsOf(c.controls, part));
    await checkParts(`${c.label}, another part`, taken, part);
    check(await page.evaluate(() => document.activeElement.classList.contains("taken")),
          `${c.label}, another part: the keyboard stays on the part taken`);
    await compareDownloads(`${c.label}, another part`, c.file, optionsOf(c.controls, part), taken);
  }
}

// ---- A song dropped on the page ---------------------------------------------------------

{
  const file = song("pop-unnamed", 13, "dropped.mid");
  const reference = native(file, optionsOf({}));
  await setControls({});
  await afterResult(() => page.evaluate((base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], "dropped.mid", { type: "audio/midi" }));
    const drop = document.getElementById("drop");
    drop.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data }));
    drop.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data }));
  }, readFileSync(file).toString("base64")));
  const got = await downloads();
  check(got.cas && got.cas.name === "dropped.cas" && Buffer.from(got.cas.base64, "base64").equals(reference.files.cas),
        "a song dropped on the page: its .cas equals tvcsong's");
}

// ---- A long song: the page answers while it converts -----------------------------------

{
  const long = song("pop", 12, "long song.mid", 400);
  await setControls({});
  const input = await page.$("#song");
  const before = await shown();
  await input.uploadFile(long);
  // Timers keep firing while the worker converts: a page that froze would see one or two
  // of them in all, and a long wait between two. (Half a second: a loaded machine may
  // keep the page waiting a while, a frozen page waits for the whole conversion.)
  const answer = await page.evaluate((n) => new Promise((done) => {
    let last = performance.now(), longest = 0, whileBusy = 0, progressShown = 0, wasBusy = false;
    const tick = () => {
      const now = performance.now(), busy = document.body.dataset.busy === "true";
      if (busy && wasBusy) longest = Math.max(longest, now - last);
      last = now;
      wasBusy = busy;
      if (busy) {
        whileBusy++;
        if (!document.getElementById("progress-box").hidden) progressShown++;
      }
      if (Number(document.body.dataset.results || 0) > n) done({ longest, whileBusy, progressShown });
      else setTimeout(tick, 10);
    };
    tick();
  }), before);
  check(answer.whileBusy >= 10 && answer.longest < 500,
        `a long song: the page answered ${answer.whileBusy} times while it converted, never waiting more than ${Math.round(answer.longest)} ms`);
  check(answer.progressShown === answer.whileBusy, "a long song: the progress is shown while it converts");
}

check(requests.every((url) => url.startsWith("file:") || url.startsWith("blob:") || url.startsWith("data:")),
      "nothing is fetched from the network");

// The same page from a web server: the worker starts there as well, and the downloads are
// the same.
{
  const server = createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(readFileSync(args.page));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  await page.goto(`http://127.0.0.1:${server.address().port}/tvcsong.html`);
  await page.waitForFunction(() => document.body.dataset.ready === "true", { timeout: 30000 });
  const file = song("pop", 7, "served.mid");
  await give(file);
  const reference = native(file, optionsOf({}));
  const got = await downloads();
  check(Object.keys(reference.files).every((role) => Buffer.from(got[role].base64, "base64").equals(reference.files[role])),
        "from a web server: every download equals tvcsong's");
  server.close();
}

await browser.close();
rmSync(work, { recursive: true, force: true });
console.log(failures.length === 0 ? "every check passed" : `${failures.length} checks failed`);
process.exit(failures.length === 0 ? 0 : 1);
