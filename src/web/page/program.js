// The program: started once for the page's life, and each new text loaded
// into it.
'use strict';

function startArguments(notes) {
  const args = [];
  if (params.has('from')) {
    const from = params.get('from');
    if (/^[0-9]+$/.test(from)) args.push('--from=' + from);
    else notes.push(`?from=${from} is not a whole number of ticks: starting from tick 0.`);
  }
  if (params.has('rate')) {
    const given = params.get('rate');
    const value = Number(given);
    if (given === 'frame') rate = 0;
    else if (/^[0-9]+(\.[0-9]+)?$/.test(given) && value >= kMinRate && value <= kMaxRate) rate = value;
    else notes.push(`?rate=${given} is not a rate from ${kMinRate} to ${kMaxRate} ticks a second, nor "frame": ` +
                    `${kDefaultRate} ticks a second.`);
  }
  args.push('--rate=' + rate);
  if (params.has('pause')) args.push('--pause');
  else if (!overlay && matchMedia('(prefers-reduced-motion: reduce)').matches) {
    args.push('--pause');
    notes.push('Paused, as your system asks for reduced motion: press Play to start the crawl.');
  }
  if (overlay) args.push('--overlay');
  if (params.has('letters')) {
    const letters = params.get('letters');
    if (letters === 'bytes') args.push('--letters=bytes');
    else if (letters !== 'letters') notes.push(`?letters=${letters} is neither "letters" nor "bytes": the text's letters.`);
  }
  return args;
}

const startNotes = [];  // shown with the first text loaded
// A browser without WebGL at all (not one that refuses a context, which
// the program finds and says) fails inside the graphics library's start,
// where the error would go unseen.
const webgl = typeof WebGLRenderingContext === 'function';
const started = !webgl ? Promise.reject(new Error('this browser has no WebGL, so the crawl cannot be shown')) :
  createTolvarenScroller({
    canvas: element('canvas'),
    wasmBinary: fromBase64(window.tolvarenWasm),
    arguments: startArguments(startNotes),
    preRun: [(module) => module.FS.init(null, programByte, programByte)],
    onExit: (status) => {
      ended = true;
      note(`The program ended with status ${status}: no crawl.`);
    },
  }).then((module) => {
    program = module;
    return module;
  });

// Loads `bytes` (null: no file) into the program, at tick `tick` (negative:
// where the crawl is), in a fresh pane that shows `notes` first; the
// program's warnings call the text `name`.
function load(bytes, tick, notes, name = kCaptionFile) {
  freshPane();
  for (const message of [...startNotes.splice(0), ...notes]) note(message);
  const FS = program.FS;
  if (bytes !== null) FS.writeFile(kCaptionFile, bytes);
  else if (FS.analyzePath(kCaptionFile).exists) FS.unlink(kCaptionFile);
  const size = program.lengthBytesUTF8(name) + 1;
  const named = program._malloc(size);
  program.stringToUTF8(name, named, size);
  program._tolvarenNameText(named);
  program._free(named);
  const read = program._tolvarenLoad(tick) === 1;
  ++loads;
  text = read ? bytes : null;
  if (!read) note('The caption file could not be read: no crawl.');
  const missing = read ? program.UTF8ToString(program._tolvarenUncovered()) : '';
  if (missing !== '') note(`not in the crawl's letters: ${missing}`);
  refit();
  showMoment();
  // Save video's end and summary follow the text; a video in the making keeps its own.
  if (videoCode !== null) videoCode.then((video) => video.textChanged(videoPanel), () => {});
}

// Asks for a text: `get(notes, source)` gives its bytes (null: none to be
// had) or throws an error whose message says why there is none; it may set
// source.name, the text's file name (captions.txt when it sets none). It crawls from
// `tick`: by default where ?from starts the crawl (a new file, as on the
// desktop, starts from the start); -1, where the crawl is now (an edit).
// The latest request wins; nothing here ends in an unhandled rejection.
async function request(get, {tick = null, fill = true} = {}) {
  const id = ++asked;
  const notes = [];
  const source = {name: kCaptionFile};
  let bytes = null;
  let failure = null;
  try {
    bytes = await get(notes, source);
  } catch (e) {
    failure = e;
  }
  try {
    await started;
  } catch (e) {
    return;  // said once, where the start fails
  }
  if (id !== asked || ended) return;
  if (tick === null) tick = program._tolvarenStartTick();
  // A text refused on the way crawls as an empty one, with no open-failure
  // message of the program's, and gives no link.
  if (failure !== null) notes.push(`${failure.message}: no crawl.`);
  load(failure !== null ? new Uint8Array(0) : bytes, tick, notes, source.name);
  if (failure !== null) text = null;
  if (fill) fillBox(text === null ? new Uint8Array(0) : text);
}
