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

  function renderAt(ticks, width, height, transparent) {
    if (faults.throwing) throw new window[faults.throwing]('Array buffer allocation failed');
    if (width > faults.largestSide || height > faults.largestSide) return null;
    const at = module._tolvarenRenderAt(ticks, width, height, transparent ? 1 : 0);
    return at === 0 ? null : module.HEAPU8.subarray(at, at + width * height * 4);
  }

  // Starts the program on the caption bytes, held at tick `from`; resolves
  // once it draws. `endTick` is what the program reports as the end.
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
      endTick: () => endTick,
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

  // Makes a video through saveVideo, cancelled once `cancelAfter` frames
  // are done if given; resolves with its bytes as base64, or with the error.
  async function save(settings, cancelAfter) {
    const abort = new AbortController();
    const progress = [];
    const onProgress = (p) => {
      progress.push(p);
      if (cancelAfter !== undefined && p.frames >= cancelAfter) abort.abort();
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

  window.videoTest = {start, load, save, openPanel, frames, faults, notes: [], program: null};
})();
