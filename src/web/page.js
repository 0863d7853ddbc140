// The page around the crawl: where the caption bytes come from, the
// console pane, the page's own buttons and keys, and window.tolvaren.
//
// Each caption file is one run of the program, as on the desktop: a fresh
// instance of it, started with the file in its working folder as
// captions.txt, or with no such file when the page could not get one (the
// program then prints its open-failure message and ends). The bytes reach
// the program as they are; nothing on the way decodes them as text.
'use strict';

(() => {
  const kCaptionFile = 'captions.txt';      // beside the page, as beside the desktop program
  const kMaxFileBytes = 16 * 1024 * 1024;   // the page holds the whole file in memory
  const kMaxLinkLength = 32 * 1024;         // characters of a link, fragment included
  const kFragment = '#c=';                  // then deflate-raw, base64url without padding

  const stage = document.getElementById('stage');
  const pane = document.getElementById('console');
  const fileInput = document.getElementById('file');

  let run = null;        // the program now running: {id, module, bytes}
  let runCount = 0;
  let asked = 0;         // the latest request for captions: a slower, older one gives way

  // --- The console pane -------------------------------------------------

  // One span per run holds what the program writes, exactly, both streams
  // in the order written; the page's own notes are lines of their own.
  function programOutput(id) {
    const span = document.createElement('span');
    span.className = 'program';
    pane.appendChild(span);
    const decoder = new TextDecoder();  // for the eye only: the bytes themselves went to the program
    return (code) => {
      if (code === null || run === null || run.id !== id) return;
      span.textContent += decoder.decode(new Uint8Array([code & 0xff]), {stream: true});
      pane.scrollTop = pane.scrollHeight;
    };
  }

  function note(text) {
    const line = document.createElement('span');
    line.className = 'note';
    line.textContent = text;
    pane.appendChild(line);
    pane.scrollTop = pane.scrollHeight;
  }

  // --- Runs of the program ------------------------------------------------

  function startOptions() {
    const params = new URLSearchParams(location.search);
    const args = [];
    if (params.has('from')) {
      const from = params.get('from');
      if (/^[0-9]+$/.test(from)) args.push('--from=' + from);
      else note(`?from=${from} is not a whole number of ticks: starting from tick 0.`);
    }
    if (params.has('pause')) args.push('--pause');
    return args;
  }

  function stopRun() {
    if (run === null) return;
    const old = run;
    run = null;
    if (old.module) {
      try { old.module._tolvarenStop(); } catch (e) { /* it has ended already */ }
    }
    const canvas = document.getElementById('canvas');
    const gl = canvas.getContext('webgl');
    const lose = gl && gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    // A fresh canvas for the next run: a lost context cannot be had back.
    const fresh = document.createElement('canvas');
    fresh.id = 'canvas';
    stage.replaceChild(fresh, canvas);
  }

  // Starts the program on `bytes` (a Uint8Array), or with no caption file
  // when bytes is null.
  function startRun(bytes) {
    stopRun();
    const id = ++runCount;
    const out = programOutput(id);
    run = {id, module: null, bytes};
    createTolvarenScroller({
      canvas: document.getElementById('canvas'),
      arguments: startOptions(),
      preRun: [(module) => {
        module.FS.init(null, out, out);
        if (bytes !== null) module.FS.writeFile(kCaptionFile, bytes);
      }],
      onExit: (status) => {
        if (run !== null && run.id === id) note(`The program ended with status ${status}: no crawl.`);
      },
    }).then((module) => {
      if (run !== null && run.id === id) run.module = module;
      else module._tolvarenStop();
    }, (error) => note(`The program could not start: ${error}`));
  }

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
        reader.cancel();
        throw new RangeError(`${what} is larger than 16 MiB, more than the page takes`);
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    return bytes;
  }

  // The caption file from a URL, or null when it cannot be had (missing,
  // refused, a network error, a folder), as a file that cannot be opened.
  async function fetchCaptions(address) {
    let url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      note(`${address} is not a web address.`);
      return null;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') {
      note(`${address}: only http and https addresses are read.`);
      return null;
    }
    let response;
    try {
      response = await fetch(url, {credentials: 'same-origin'});
    } catch (e) {
      note(`${url.href} could not be fetched: ${e.message}`);
      return null;
    }
    if (!response.ok) {
      note(`${url.href}: ${response.status} ${response.statusText}`.trim());
      return null;
    }
    if (new URL(response.url).pathname.endsWith('/')) {
      note(`${response.url} is a folder, not a file.`);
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

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new SyntaxError('not base64url');
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  async function deflated(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function inflated(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return readAll(stream, 'The text of this link');
  }

  // The caption bytes a #c= fragment carries.
  async function fragmentCaptions(fragment) {
    try {
      return await inflated(fromBase64url(fragment.slice(kFragment.length)));
    } catch (e) {
      if (e instanceof RangeError) throw e;
      throw new RangeError('The text in this link cannot be read: the link is damaged or cut short');
    }
  }

  // Starts the crawl from what the address names: the fragment's text, the
  // ?captions= file, or captions.txt beside the page.
  async function startFromAddress() {
    const request = ++asked;
    try {
      let bytes;
      if (location.hash.startsWith(kFragment)) {
        bytes = await fragmentCaptions(location.hash);
      } else {
        const address = new URLSearchParams(location.search).get('captions');
        bytes = await fetchCaptions(address === null ? kCaptionFile : address);
      }
      if (request === asked) startRun(bytes);
    } catch (e) {
      if (request !== asked) return;
      stopRun();
      note(`${e.message}: no crawl.`);
    }
  }

  async function startFromFile(file) {
    const request = ++asked;
    if (file.size > kMaxFileBytes) {
      note(`${file.name} is larger than 16 MiB, more than the page takes: not opened.`);
      return;
    }
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (request !== asked) return;
      // The address no longer tells what crawls.
      if (location.hash) history.replaceState(null, '', location.pathname + location.search);
      startRun(bytes);
    } catch (e) {
      note(`${file.name} could not be read: ${e.message}`);
    }
  }

  async function copyLink() {
    if (run === null || run.bytes === null) {
      note('No caption text to put in a link.');
      return;
    }
    const params = new URLSearchParams(location.search);
    params.delete('captions');
    const query = params.toString();
    let code;
    try {
      code = base64url(await deflated(run.bytes));
    } catch (e) {
      note(`This browser cannot make links (${e.message}).`);
      return;
    }
    const link = location.origin + location.pathname + (query ? '?' + query : '') + kFragment + code;
    if (link.length > kMaxLinkLength) {
      note(`A link with this text would be ${link.length} characters long, more than the 32 KB a link may have: nothing copied.`);
      return;
    }
    history.replaceState(null, '', link);
    try {
      await navigator.clipboard.writeText(link);
      note('Link copied: it carries the text itself.');
    } catch (e) {
      note('The browser did not let the page copy the link; it is in the address bar.');
    }
  }

  // --- The page's controls ------------------------------------------------

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch((e) => note(`No full screen: ${e.message}`));
  }

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('open').addEventListener('click', () => fileInput.click());
  document.getElementById('copy-link').addEventListener('click', copyLink);
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length > 0) startFromFile(fileInput.files[0]);
    fileInput.value = '';
  });
  document.addEventListener('keydown', (event) => {
    if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      toggleFullscreen();
    }
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    stage.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => stage.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    stage.classList.remove('dropping');
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length > 0) startFromFile(files[0]);
  });
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(kFragment)) startFromAddress();
  });

  // For tests and the curious: ticks done and frames drawn by the running
  // program (a ?from start not counted in the ticks).
  const count = (name) => () => {
    try { return run !== null && run.module ? run.module[name]() : 0; } catch (e) { return 0; }
  };
  Object.defineProperty(window, 'tolvaren', {
    value: Object.freeze({ticks: count('_tolvarenTicks'), frames: count('_tolvarenFrames')}),
    writable: false,
    configurable: false,
  });

  startFromAddress();
})();
