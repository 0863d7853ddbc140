// Save video: its code loaded when first asked for, and what it may ask of
// the program.
'use strict';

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
  renderAt(bytes, ticks, width, height, transparent, lineWidth, supersample, part = 0) {
    if (bytes !== videoText) {
      readVideoText(bytes);
      videoText = bytes;
    }
    const at = program._tolvarenRenderAt(ticks, width, height, transparent ? 1 : 0, lineWidth, supersample, part);
    return at === 0 ? null : program.HEAPU8.subarray(at, at + width * height * 4);
  },
  lastTick: (from, width, height, lineWidth, supersample) =>
    program._tolvarenLastTick(from, width, height, lineWidth, supersample),
  readEndAfter: (from) => program._tolvarenReadEndAfter(from),
  readEnd: () => program._tolvarenReadEndTick(),
  strokeWidth: (width, height) => program._tolvarenStrokeWidth(width, height),
  currentTick: () => program._tolvarenTick(),
  // What is previewed is what is saved: by default the page's pace and start.
  pace: () => pagePace(),
  startTick: () => program._tolvarenStartTick(),
  musicDuration: () => musicSeconds(),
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
