// The video export's test page: the site's program on a canvas of its own,
// held at a tick, and the `program` object the export is handed, built as
// the page builds it. window.videoTest is what the test drives.
'use strict';

(() => {
  let module = null;
  let bytes = null;

  // What the test may make of the program: a smaller graphics limit than
  // the browser's, or a failure of its own, to see what the export says.
  const faults = {largestSide: Infinity, throwing: null};

  // The program keeps one video's text at a time, as on the page.
  let videoText;
  function renderAt(text, ticks, width, height, transparent, lineWidth = 0, supersample = 1, part = 0) {
    if (faults.throwing) throw new window[faults.throwing]('Array buffer allocation failed');
    if (width > faults.largestSide || height > faults.largestSide) return null;
    if (text !== videoText) {
      const at = module._malloc(Math.max(1, text === null ? 0 : text.length));
      if (text !== null) module.HEAPU8.set(text, at);
      module._tolvarenVideoText(at, text === null ? 0 : text.length, text === null ? 0 : 1);
      module._free(at);
      videoText = text;
    }
    const at = module._tolvarenRenderAt(ticks, width, height, transparent ? 1 : 0, lineWidth, supersample, part);
    return at === 0 ? null : module.HEAPU8.subarray(at, at + width * height * 4);
  }

  // Starts the program on the caption bytes, held at tick `from`; resolves
  // once it draws. `endTick` is the end the program reports for it: a
  // video from a later tick ends where it starts.
  async function start(captions, endTick, from) {
    bytes = captions;
    module = await createTolvarenScroller({
      canvas: document.getElementById('canvas'),
      wasmBinary: Uint8Array.from(atob(window.tolvarenWasm), (c) => c.charCodeAt(0)),
      arguments: ['--pause', `--from=${from}`],
    });
    module.FS.writeFile('captions.txt', bytes);
    module._tolvarenLoad(-1);
    while (module._tolvarenFrames() < 2) await new Promise(requestAnimationFrame);
    window.videoTest.program = {
      renderAt,
      lastTick: (first) => Math.max(first, endTick),
      readEndAfter: (first) => module._tolvarenReadEndAfter(first),
      readEnd: () => module._tolvarenReadEndTick(),
      strokeWidth: (width, height) => module._tolvarenStrokeWidth(width, height),
      currentTick: () => from + module._tolvarenTicks(),
      text: () => bytes,
    };
  }

  // Loads the export's bundle as the page does, on demand, with a
  // <script> element; resolves once window.tolvarenVideo is there.
  function load() {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'save-video.js';
      script.onload = () => resolve();
      script.onerror = () => reject(new Error('save-video.js did not load'));
      document.head.appendChild(script);
    });
  }

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  // A new text for the page's program, as the page loads an edit: read
  // into its table, its crawl where it is.
  function setText(captions) {
    bytes = captions;
    module.FS.writeFile('captions.txt', bytes);
    module._tolvarenLoad(-1);
  }

  // Makes a video through saveVideo, cancelled once `cancelAfter` frames
  // are done if given, and the page's text replaced by `newText` once
  // `newTextAfter` are; resolves with its bytes as base64, or with the error.
  async function save(settings, cancelAfter, newTextAfter, newText) {
    const abort = new AbortController();
    const progress = [];
    const onProgress = (p) => {
      progress.push(p);
      if (cancelAfter !== undefined && p.frames >= cancelAfter) abort.abort();
      if (newTextAfter !== undefined && p.frames >= newTextAfter && bytes !== newText) setText(newText);
    };
    try {
      const blob = await window.tolvarenVideo.saveVideo(window.videoTest.program, settings,
                                                       {onProgress, signal: abort.signal});
      return {video: base64(new Uint8Array(await blob.arrayBuffer())), type: blob.type, progress};
    } catch (e) {
      return {error: e.message, name: e.name, progress};
    }
  }

  // The panel, as the page opens it, its notes kept for the test.
  function openPanel() {
    const notes = window.videoTest.notes;
    return window.tolvarenVideo.openPanel(document.getElementById('save-video-panel'), window.videoTest.program,
                                          (text) => notes.push(text));
  }

  const frames = () => module._tolvarenFrames();

  window.videoTest = {start, load, save, setText, openPanel, frames, faults, notes: [], program: null};
})();
