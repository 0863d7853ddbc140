// The video export's test page: the site's program on a canvas of its own,
// paused, and the `program` object the export is handed, built as the page
// builds it. window.videoTest is what the test drives.
'use strict';

(() => {
  let module = null;
  let bytes = null;

  // Starts the program on the caption bytes; resolves once it draws.
  async function start(captions, endTick) {
    bytes = captions;
    module = await createTolvarenScroller({
      canvas: document.getElementById('canvas'),
      arguments: ['--pause'],
      preRun: [(m) => m.FS.writeFile('captions.txt', bytes)],
    });
    while (module._tolvarenFrames() < 2) await new Promise(requestAnimationFrame);
    window.videoTest.program = {
      renderAt(ticks, width, height, transparent) {
        const at = module._tolvarenRenderAt(ticks, width, height, transparent ? 1 : 0);
        return at === 0 ? null : module.HEAPU8.subarray(at, at + width * height * 4);
      },
      endTick: () => endTick,
      currentTick: () => module._tolvarenTicks(),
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

  // Makes a video; resolves with its bytes as base64, or with {error, name}.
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
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return {video: btoa(text), type: blob.type, progress};
    } catch (e) {
      return {error: e.message, name: e.name, progress};
    }
  }

  window.videoTest = {start, load, save, program: null};
})();
