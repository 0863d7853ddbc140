// The page around the crawl: where the caption bytes come from, the text
// box, the controls, the program's output pane, and window.tolvaren.
//
// One program runs for the page's life. Each new text (typed, picked,
// dropped, a link, ?captions=) is written into its working folder as
// captions.txt and loaded by the program's own loader; a text that cannot
// be had is loaded as a file that cannot be opened. The bytes reach the
// program as they are; nothing on the way decodes them, and the text box
// shows what they say as text.
'use strict';

(() => {
  const kCaptionFile = 'captions.txt';      // beside the page, as beside the desktop program
  const kMaxFileBytes = 16 * 1024 * 1024;   // the page holds the whole file in memory
  const kMaxLinkLength = 32 * 1024;         // characters of a link, fragment included
  const kFragment = '#c=';                  // then deflate-raw, base64url without padding
  const kTypingPause = 300;                 // ms after the last key before the crawl follows the box
  const kDefaultRate = 60;                  // ticks a second, as a desktop drawing at 60 Hz
  const kMinRate = 1, kMaxRate = 6000;      // what ?rate= takes
  const kStepSeconds = 5;                   // Left and Right
  const kControlsRest = 2500;               // ms without the pointer moving before full screen hides them

  const params = new URLSearchParams(location.search);
  const root = document.documentElement;
  const overlay = params.has('overlay');
  if (overlay) root.classList.add('overlay');
  if (params.has('fill')) root.classList.add('fill');

  const element = (id) => document.getElementById(id);
  const player = element('player');
  const stage = element('stage');
  const box = element('text');
  const boxNote = element('text-note');
  const pane = element('console');
  const output = element('output');
  const playButton = element('play');
  const seekBar = element('seek');
  const timeText = element('time');
  const speedChoice = element('speed');
  const fileInput = element('file');
  const linkBox = element('link-box');
  const linkField = element('link');
  const sampleText = box.defaultValue;       // the sample captions, built into the page

  let program = null;     // the running program, once started
  let ended = false;      // the program has ended (it could not draw): nothing more is loaded
  let text = null;        // the bytes the crawl shows, or null when it shows none
  let asked = 0;          // the latest request for a text: a slower, older one gives way
  let runOutput = null;   // where the current run's program output goes
  let rate = kDefaultRate;  // ticks a second at 1x; 0: one tick an animation frame
  let endTick = 0;        // the tick from which nothing of the text lights
  let loads = 0;          // texts loaded into the program

  function fromBase64(text) {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  }

  // A text of the page's own is crawling: the address no longer tells what.
  function forgetLink() {
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
  }

  // --- The output pane -------------------------------------------------------

  // Each run (one text loaded) starts the pane afresh; it shows only when it
  // has something to say. In an overlay nothing is shown: notes go to the
  // browser's console.
  function freshPane() {
    pane.textContent = '';
    runOutput = null;
    output.hidden = true;
  }

  function show(node) {
    pane.appendChild(node);
    output.hidden = overlay;
    pane.scrollTop = pane.scrollHeight;
  }

  function note(message) {
    if (overlay) console.info(message);
    const line = document.createElement('span');
    line.className = 'note';
    line.textContent = message;
    show(line);
  }

  // What the program writes, exactly, both streams in the order written.
  const decoder = new TextDecoder();  // for the eye only: the bytes themselves went to the program
  function programByte(code) {
    if (code === null) return;
    if (runOutput === null) {
      runOutput = document.createElement('span');
      runOutput.className = 'program';
      show(runOutput);
    }
    runOutput.textContent += decoder.decode(new Uint8Array([code & 0xff]), {stream: true});
  }

  // --- The program -------------------------------------------------------------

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
  // where the crawl is), in a fresh pane that shows `notes` first.
  function load(bytes, tick, notes) {
    freshPane();
    for (const message of [...startNotes.splice(0), ...notes]) note(message);
    const FS = program.FS;
    if (bytes !== null) FS.writeFile(kCaptionFile, bytes);
    else if (FS.analyzePath(kCaptionFile).exists) FS.unlink(kCaptionFile);
    const read = program._tolvarenLoad(tick) === 1;
    ++loads;
    text = read ? bytes : null;
    if (!read) note('The caption file could not be read: no crawl.');
    showMoment();
    // Save video's end and summary follow the text; a video in the making keeps its own.
    if (videoCode !== null) videoCode.then((video) => video.textChanged(videoPanel), () => {});
  }

  // Asks for a text: `get(notes)` gives its bytes (null: none to be had) or
  // throws an error whose message says why there is none. It crawls from
  // `tick`: by default where ?from starts the crawl (a new file, as on the
  // desktop, starts from the start); -1, where the crawl is now (an edit).
  // The latest request wins; nothing here ends in an unhandled rejection.
  async function request(get, {tick = null, fill = true} = {}) {
    const id = ++asked;
    const notes = [];
    let bytes = null;
    let failure = null;
    try {
      bytes = await get(notes);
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
    load(failure !== null ? new Uint8Array(0) : bytes, tick, notes);
    if (failure !== null) text = null;
    if (fill) fillBox(text === null ? new Uint8Array(0) : text);
  }

  // --- The text box ------------------------------------------------------------

  // The box shows the bytes as UTF-8 text. Bytes it cannot show as they are
  // (not UTF-8, or a NUL, SUB or CR, which a text box keeps apart or drops)
  // still crawl as they are, and the box says so until it is edited.
  function fillBox(bytes) {
    let shown;
    let exact = true;
    try {
      shown = new TextDecoder('utf-8', {fatal: true, ignoreBOM: true}).decode(bytes);
      exact = !/[\0\x1a\r]/.test(shown);
    } catch (e) {
      shown = new TextDecoder('utf-8', {ignoreBOM: true}).decode(bytes);
      exact = false;
    }
    box.value = shown;
    boxNote.hidden = exact;
    boxNote.textContent = exact ? '' :
      'This text holds bytes that are not plain UTF-8 text (such as NUL, SUB, CR or bytes of another encoding): ' +
      'the crawl shows them as they are, the box only approximately. Editing the box crawls its text instead.';
  }

  let typing = 0;
  box.addEventListener('input', () => {
    boxNote.hidden = true;
    clearTimeout(typing);
    typing = setTimeout(() => {
      forgetLink();
      const bytes = new TextEncoder().encode(box.value);
      request(async () => bytes, {tick: -1, fill: false});
    }, kTypingPause);
  });

  // --- Where the caption bytes come from ---------------------------------

  // Reads a stream whole, refusing one over the limit.
  async function readAll(stream, what) {
    const reader = stream.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      size += value.length;
      if (size > kMaxFileBytes) {
        reader.cancel().catch(() => {});
        throw new RangeError(`${what} is larger than 16 MiB, more than the page takes`);
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    return bytes;
  }

  const fromDisk = location.protocol === 'file:';
  const diskNote = 'A file beside the page cannot be read from the disk: open it, drop it here or paste its text.';

  // The caption file from a URL, or null when it cannot be had (missing,
  // refused, a network error, a folder), as a file that cannot be opened.
  async function fetchCaptions(address, notes) {
    let url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      notes.push(`${address} is not a web address.`);
      return null;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:' && !(fromDisk && url.protocol === 'file:')) {
      notes.push(`${address}: only http and https addresses are read.`);
      return null;
    }
    let response;
    try {
      response = await fetch(url, {credentials: 'same-origin'});
    } catch (e) {
      notes.push(url.protocol === 'file:' ? diskNote : `${url.href} could not be fetched: ${e.message}`);
      return null;
    }
    if (!response.ok && url.protocol !== 'file:') {
      notes.push(`${url.href}: ${response.status} ${response.statusText}`.trim());
      return null;
    }
    if (new URL(response.url || url.href).pathname.endsWith('/')) {
      notes.push(`${response.url} is a folder, not a file.`);
      return null;
    }
    const length = Number(response.headers.get('Content-Length'));
    if (length > kMaxFileBytes) throw new RangeError(`${url.href} is larger than 16 MiB, more than the page takes`);
    return readAll(response.body, url.href);
  }

  function base64url(bytes) {
    let binary = '';
    for (let k = 0; k < bytes.length; k += 0x8000) binary += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(code) {
    if (!/^[A-Za-z0-9_-]*$/.test(code) || code.length % 4 === 1) throw new SyntaxError('not base64url');
    return fromBase64(code.replace(/-/g, '+').replace(/_/g, '/'));
  }

  async function deflated(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The caption bytes a #c= fragment carries.
  async function fragmentCaptions(fragment) {
    if (typeof DecompressionStream !== 'function') {
      throw new Error('This browser cannot read the text a link carries (it has no DecompressionStream)');
    }
    let stream;
    try {
      const packed = fromBase64url(fragment.slice(kFragment.length));
      stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
      return await readAll(stream, 'The text of this link');
    } catch (e) {
      if (e instanceof RangeError) throw e;
      throw new Error('The text in this link cannot be read: the link is damaged or cut short');
    }
  }

  // The text the address names: the fragment's, the ?captions= file's, or
  // captions.txt beside the page (on the disk, where it cannot be read, the
  // sample built into the page).
  function addressCaptions(notes) {
    if (location.hash.startsWith(kFragment)) return fragmentCaptions(location.hash);
    const address = params.get('captions');
    if (address !== null) return fetchCaptions(address, notes);
    return fetchCaptions(kCaptionFile, []).then((bytes) => {
      if (bytes !== null || !fromDisk) return bytes;
      notes.push(diskNote.replace(/:.*/, ': showing the sample text.'));
      return new TextEncoder().encode(sampleText);
    });
  }

  function openFile(file) {
    // A refused file leaves whatever is loading or crawling as it is.
    if (file.size > kMaxFileBytes) {
      note(`${file.name} is larger than 16 MiB, more than the page takes: not opened.`);
      return;
    }
    request(async () => {
      const bytes = new Uint8Array(await file.arrayBuffer().catch((e) => {
        throw new Error(`${file.name} could not be read: ${e.message}`);
      }));
      forgetLink();
      return bytes;
    });
  }

  // --- Links -------------------------------------------------------------------

  // The link to this text, at this pace and, when asked, this moment.
  async function makeLink() {
    if (text === null) throw new Error('No caption text to put in a link');
    if (typeof CompressionStream !== 'function') {
      throw new Error('This browser cannot make links (it has no CompressionStream)');
    }
    const query = new URLSearchParams(location.search);
    for (const name of ['captions', 'from', 'pause', 'rate']) query.delete(name);
    const pace = rate === 0 ? 'frame' : rate * Number(speedChoice.value);
    if (pace !== kDefaultRate) query.set('rate', String(pace));
    // The moment: the tick, and held there when the crawl is held.
    if (element('copy-from').checked) {
      query.set('from', String(program._tolvarenTick()));
      if (program._tolvarenPaused() === 1) query.set('pause', '');
    }
    const url = new URL(location.href);
    url.search = query.toString();
    url.hash = kFragment.slice(1) + base64url(await deflated(text));
    const link = url.href;
    if (link.length > kMaxLinkLength) {
      throw new Error(`A link with this text would be ${link.length} characters long, more than the ` +
                      `32 KB (${kMaxLinkLength} characters) a link may have: nothing copied`);
    }
    return link;
  }

  function offerLink(link, why) {
    linkField.value = link;
    linkBox.hidden = false;
    linkField.focus();
    linkField.select();
    note(`${why}: the link is in the field beside Copy link, selected, to copy by hand.`);
  }

  // The clipboard write starts inside the click, as every engine requires,
  // with the link still to come; where there is no clipboard (a plain-http
  // page), the link is offered in a field.
  function copyLink() {
    linkBox.hidden = true;
    const link = makeLink();
    link.then((address) => history.replaceState(null, '', address), () => {});
    const clipboard = window.isSecureContext ? navigator.clipboard : undefined;
    let written;
    if (clipboard && typeof ClipboardItem === 'function' && clipboard.write) {
      const item = new ClipboardItem({'text/plain': link.then((address) => new Blob([address], {type: 'text/plain'}))});
      written = clipboard.write([item]);
    } else if (clipboard && clipboard.writeText) {
      written = link.then((address) => clipboard.writeText(address));
    } else {
      written = Promise.reject(new Error('no clipboard'));
    }
    written.then(() => note('Link copied: it carries the text itself.'), () => {
      link.then((address) => offerLink(address, clipboard ? 'The browser did not let the page copy the link'
                                                           : 'This page has no clipboard (it is not served securely)'),
                (e) => note(`${e.message}.`));
    });
  }

  // --- Save video ----------------------------------------------------------------

  // The video code is loaded when it is first asked for: the page starts
  // without its weight.
  let videoCode = null;
  function loadVideoCode() {
    if (videoCode === null) {
      videoCode = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'save-video.js';
        script.onload = () => resolve(window.tolvarenVideo);
        script.onerror = () => {
          videoCode = null;
          reject(new Error('The page could not load its video code (save-video.js)'));
        };
        document.head.appendChild(script);
      });
    }
    return videoCode;
  }

  // What the video code may ask of the program: frames of a video's own
  // copy of the text drawn off the screen, the visible crawl untouched.
  // The program keeps one video's text at a time; a frame of another's
  // reads that one in first.
  let videoText;  // the bytes the program's video table was read from (null: none); undefined: not yet
  function readVideoText(bytes) {
    if (bytes === null) {
      program._tolvarenVideoText(0, 0, 0);
      return;
    }
    const at = program._malloc(Math.max(1, bytes.length));
    if (at === 0) throw new RangeError('out of memory for the text');
    program.HEAPU8.set(bytes, at);
    program._tolvarenVideoText(at, bytes.length, 1);
    program._free(at);
  }
  const videoProgram = {
    renderAt(bytes, ticks, width, height, transparent) {
      if (bytes !== videoText) {
        readVideoText(bytes);
        videoText = bytes;
      }
      const at = program._tolvarenRenderAt(ticks, width, height, transparent ? 1 : 0);
      return at === 0 ? null : program.HEAPU8.subarray(at, at + width * height * 4);
    },
    lastTick: (from, height) => program._tolvarenLastTick(from, height),
    currentTick: () => program._tolvarenTick(),
    text: () => text,
  };

  async function saveVideo(settings = {}) {
    await started;
    return (await loadVideoCode()).saveVideo(videoProgram, settings, {});
  }

  const videoPanel = element('save-video-panel');
  const videoButton = element('save-video');
  async function toggleVideoPanel() {
    const open = videoPanel.hidden;
    videoPanel.hidden = !open;
    videoButton.setAttribute('aria-expanded', String(open));
    if (!open || videoPanel.childElementCount > 0) return;
    try {
      await started;
      (await loadVideoCode()).openPanel(videoPanel, videoProgram, note);
    } catch (e) {
      note(`${e.message}.`);
    }
  }

  // --- The controls ------------------------------------------------------------

  function ticksPerSecond() { return rate === 0 ? kDefaultRate : rate; }

  // The whole seconds the crawl has run at tick `tick`.
  function clock(tick) {
    return clockText(Math.floor(tick / ticksPerSecond()));
  }

  // The seek bar and the time follow the crawl, unless held by the pointer;
  // the bar ends where the text has gone from the canvas at its size now.
  let holding = false;
  function showMoment() {
    if (program === null) return;
    const end = program._tolvarenEndTick();
    if (end !== endTick) {
      endTick = end;
      seekBar.max = String(end);
    }
    const tick = program._tolvarenTick();
    if (!holding) seekBar.value = String(Math.min(tick, endTick));
    const now = `${clock(tick)} / ${clock(endTick)}`;
    if (timeText.textContent !== now) {
      timeText.textContent = now;
      seekBar.setAttribute('aria-valuetext', clock(tick));
    }
    const label = program._tolvarenPaused() === 1 ? 'Play' : 'Pause';
    if (playButton.textContent !== label) playButton.textContent = label;
  }
  function followCrawl() {
    showMoment();
    requestAnimationFrame(followCrawl);
  }
  requestAnimationFrame(followCrawl);

  function togglePlay() {
    if (program === null) return;
    program._tolvarenSetPaused(program._tolvarenPaused() === 1 ? 0 : 1);
    showMoment();
  }

  function seekTo(tick) {
    if (program === null) return;
    program._tolvarenSeek(Math.max(0, Math.round(tick)));
    showMoment();
  }

  function setSpeed() {
    if (program !== null && rate !== 0) program._tolvarenSetRate(rate * Number(speedChoice.value));
  }

  function toggleFullscreen() {
    const exit = document.exitFullscreen || document.webkitExitFullscreen;
    const enter = player.requestFullscreen || player.webkitRequestFullscreen;
    if (document.fullscreenElement || document.webkitFullscreenElement) exit.call(document);
    else if (enter) Promise.resolve(enter.call(player)).catch((e) => note(`No full screen: ${e.message}`));
    else note('This browser shows no page element full screen.');
  }

  // In full screen the controls rest out of sight while the pointer does.
  let resting = 0;
  function wake() {
    player.classList.remove('idle');
    clearTimeout(resting);
    resting = setTimeout(() => {
      // Not while the keyboard is among them.
      const focus = document.activeElement;
      if (!(player.contains(focus) && focus.matches(':focus-visible'))) player.classList.add('idle');
    }, kControlsRest);
  }

  // Keys for the whole page, but not while typing into a field.
  function onKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target;
    const typingInto = target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
                       (target instanceof HTMLInputElement && target.type !== 'range' && target.type !== 'checkbox');
    if (typingInto) return;
    const step = kStepSeconds * ticksPerSecond();
    const actions = {
      // A button or a check box takes its own Space.
      ' ': () => (target instanceof HTMLButtonElement || target.type === 'checkbox' ? false : togglePlay()),
      'ArrowLeft': () => seekTo(program._tolvarenTick() - step),
      'ArrowRight': () => seekTo(program._tolvarenTick() + step),
      'Home': () => seekTo(0),
      'f': toggleFullscreen,
      'F': toggleFullscreen,
    };
    const action = actions[event.key];
    if (action === undefined || program === null) return;
    if (action() === false) return;
    event.preventDefault();
    wake();
  }

  playButton.addEventListener('click', togglePlay);
  seekBar.addEventListener('pointerdown', () => { holding = true; });
  seekBar.addEventListener('pointerup', () => { holding = false; });
  seekBar.addEventListener('input', () => seekTo(Number(seekBar.value)));
  speedChoice.addEventListener('change', setSpeed);
  speedChoice.disabled = false;
  element('fullscreen').addEventListener('click', toggleFullscreen);
  player.addEventListener('pointermove', wake);
  document.addEventListener('fullscreenchange', wake);
  element('open').addEventListener('click', () => fileInput.click());
  element('copy-link').addEventListener('click', copyLink);
  videoButton.addEventListener('click', toggleVideoPanel);
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length > 0) openFile(fileInput.files[0]);
    fileInput.value = '';
  });
  document.addEventListener('keydown', onKey);
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    stage.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => stage.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    stage.classList.remove('dropping');
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length > 0) openFile(files[0]);
  });
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(kFragment)) request(addressCaptions);
  });

  // For tests and the curious: ticks the clock has run, the animation frames
  // the program has run and those it drew (a frame whose picture is the one
  // shown draws nothing) (a ?from start, a seek or a load not counted in the
  // ticks), the crawl's tick now, the seek bar's end and the texts loaded so far.
  const ask = (name) => () => {
    try { return program !== null ? program[name]() : 0; } catch (e) { return 0; }
  };
  Object.defineProperty(window, 'tolvaren', {
    value: Object.freeze({ticks: ask('_tolvarenTicks'), frames: ask('_tolvarenFrames'),
                          pictures: ask('_tolvarenPictures'), tick: ask('_tolvarenTick'),
                          endTick: () => endTick, loads: () => loads, saveVideo}),
    writable: false,
    configurable: false,
  });

  started.then(() => {
    if (rate === 0) speedChoice.disabled = true;  // one tick a frame has no speed to choose
  }, (e) => note(`The program could not start: ${e.message || e}.`));
  request(addressCaptions, {tick: -1});  // from where ?from starts the crawl
})();
