// The worker: loads the WebAssembly module once, then converts one song a message, so
// that the page never waits on a conversion. The module's loader (createTvcsong) follows
// this script in the same worker.
"use strict";

// Started once this script and the loader after it have run.
let moduleReady = new Promise((resolve) => setTimeout(resolve)).then(() => createTvcsong());

moduleReady.then(
  (module) => postMessage({ type: "ready", inputLimit: module._tvcsong_input_limit() }),
  (error) => postMessage({ type: "broken", message: String(error) })
);

function utf8Copy(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  return at;
}

function convert(module, { song, name, options }) {
  const bytes = new Uint8Array(song);
  const songAt = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, songAt);
  const nameAt = utf8Copy(module, name);
  const optionsAt = utf8Copy(module, options.join("\n"));
  const result = JSON.parse(module.UTF8ToString(module._tvcsong_convert(songAt, bytes.length, nameAt, optionsAt)));
  for (const at of [songAt, nameAt, optionsAt]) module._free(at);
  result.outputs.forEach((output, index) => {
    const at = module._tvcsong_output(index);
    output.bytes = module.HEAPU8.slice(at, at + output.size).buffer;
  });
  return result;
}

onmessage = async (event) => {
  const module = await moduleReady;
  postMessage({ type: "started", id: event.data.id });
  const started = performance.now();
  let result;
  try {
    result = convert(module, event.data);
  } catch (error) {
    // The module stopped (out of memory, most likely) and cannot go on: a fresh one takes
    // the next song.
    result = { status: 1, messages: `tvcsong: ${error.message || error}\n`, catalogue: "", chosen: null,
               changes: [], outputs: [], rowSeconds: 30 };
    moduleReady = createTvcsong();
  }
  result.id = event.data.id;
  result.milliseconds = performance.now() - started;
  postMessage({ type: "result", result }, result.outputs.map((output) => output.bytes));
};
