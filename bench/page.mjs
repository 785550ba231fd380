// tvcsong.html against the native tvcsong on a 4-minute pop song: the whole way in the
// browser (headless Chromium, the page opened from disk) and natively, with every output,
// and how soon the page answers after opening. Prints figures; never fails on one.
//
//   node bench/page.mjs --page tvcsong.html --tvcsong PROGRAM --python /usr/bin/python3
//        --midi-tool tvcmelody/tests/midi_tool.py [--runs 7]
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const { default: puppeteer } = await import(
  new URL("../web/tests/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js", import.meta.url));

const { values: args } = parseArgs({
  options: {
    page: { type: "string" }, tvcsong: { type: "string" }, python: { type: "string" },
    "midi-tool": { type: "string" }, runs: { type: "string", default: "7" },
  },
});
const runs = Number(args.runs);
const work = mkdtempSync(join(tmpdir(), "tvcsong-bench-"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// 120 bars of 4/4 at 120 quarter notes a minute: four minutes.
const song = join(work, "pop4.mid");
execFileSync(args.python, [resolve(args["midi-tool"]), "song", "pop", "5", song, "120"]);

// Natively: the same six outputs the page makes.
const outputs = ["--cas", "a.cas", "--tape", "a.tape.wav", "--listing", "a.txt", "--melody", "a.melody.mid",
                 "--preview", "a.preview.wav", "--picture", "a.svg"];
const native = [];
for (let k = 0; k < runs; k++) {
  const started = process.hrtime.bigint();
  execFileSync(resolve(args.tvcsong), [...outputs, "--", song], { cwd: work, stdio: "ignore" });
  native.push(Number(process.hrtime.bigint() - started) / 1e6);
}

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  userDataDir: mkdtempSync(join(work, "profile-")),
  args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
const page = await browser.newPage();

// Opening: the moment the controls answer (the page's script has run), and the moment the
// converter in its worker is ready.
const opened = performance.now();
await page.goto(pathToFileURL(resolve(args.page)).href, { waitUntil: "domcontentloaded" });
await page.waitForFunction(() => document.body.dataset.controls === "ready", { polling: "raf" });
const usable = performance.now() - opened;
await page.waitForFunction(() => document.body.dataset.ready === "true", { polling: "raf" });
const ready = performance.now() - opened;

const input = await page.$("#song");
const inWorker = [], whole = [];
for (let k = 0; k < runs; k++) {
  const before = Number(await page.evaluate(() => document.body.dataset.results || 0));
  const started = performance.now();
  if (k === 0) await input.uploadFile(song);
  else await page.click("#convert");  // the same song again
  await page.waitForFunction((n) => Number(document.body.dataset.results || 0) > n, { polling: "raf", timeout: 120000 }, before);
  whole.push(performance.now() - started);
  inWorker.push(await page.evaluate(() => Number(document.body.dataset.milliseconds)));
}
await browser.close();
rmSync(work, { recursive: true, force: true });

const ms = (v) => `${v.toFixed(0)} ms`;
console.log(`tvcsong, a 4-minute pop song (120 bars, every output), median of ${runs} runs:`);
console.log(`  native tvcsong:                 ${ms(median(native))}`);
console.log(`  tvcsong.html, in its worker:     ${ms(median(inWorker))}  (${(median(inWorker) / median(native)).toFixed(2)} x native)`);
console.log(`  tvcsong.html, file to downloads: ${ms(median(whole))}  (${(median(whole) / median(native)).toFixed(2)} x native; goal at most 2 x)`);
console.log(`opening the page: the controls answer after ${ms(usable)}, the converter is ready after ${ms(ready)} (goal: usable within 1 s)`);
