// The Save video panel: the settings, a Make button, the progress while
// the video is made (frames done, frames a second, time left, Cancel),
// and the file offered for download. Every control has a label and is
// reached with the keyboard, in the order shown.

import {kDefaultRate} from 'recorder-limits';

import {clockText} from '../page/clock-text.js';
import {hasH264} from './codecs.js';
import {saveVideo, soundSetsLength} from './save.js';
import {fileName, frameCount, kDefaults, kSizes, rateOf, resolveSettings} from './settings.js';

const kId = 'save-video-';                 // every control's id starts so
const kFrameRates = [24, 25, 30, 50, 60];

const panels = new WeakMap();  // container -> its panel, so a panel opened again is the same one

// --- Building the DOM ---------------------------------------------------

function element(tag, attributes = {}, ...children) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === true) e.setAttribute(name, '');
    else if (value !== false && value !== undefined) e.setAttribute(name, value);
  }
  e.append(...children);
  return e;
}

function option(value, text, selected) {
  return element('option', {value, selected}, text);
}

// A labelled control in a row of its own.
function field(labelText, control, ...after) {
  return element('div', {class: 'save-video-field'}, element('label', {for: control.id}, labelText), control,
                 ...after);
}

function select(name, options) {
  return element('select', {id: kId + name, name}, ...options);
}

function textInput(name, attributes) {
  return element('input', {id: kId + name, name, type: 'text', inputmode: 'numeric', autocomplete: 'off',
                           spellcheck: 'false', ...attributes});
}

function buildPanel() {
  const sizes = [...kSizes.map((s) => option(s, s.replace('x', ' × '), s === kDefaults.size)),
                 option('custom', 'Other size…')];
  const c = {
    size: select('size', sizes),
    customSize: textInput('custom-size', {placeholder: 'WxH, e.g. 3840x2160'}),
    fps: select('fps', kFrameRates.map((r) => option(String(r), String(r), r === kDefaults.fps))),
    rate: textInput('rate'),
    fit: textInput('fit', {inputmode: 'text'}),
    from: textInput('from'),
    fromNow: element('button', {id: kId + 'from-now', type: 'button'}, 'The tick shown now'),
    to: textInput('to'),
    length: textInput('length', {inputmode: 'text'}),
    lineWidth: textInput('line-width'),
    supersample: select('supersample', [1, 2, 3, 4].map((n) => option(String(n), n === 1 ? '1 (off)' : `${n}×`,
                                                                      n === kDefaults.supersample))),
    transparent: element('input', {id: kId + 'transparent', name: 'transparent', type: 'checkbox'}),
    music: element('input', {id: kId + 'music', name: 'music', type: 'checkbox', disabled: true}),
    musicNote: element('span', {id: kId + 'music-note', class: 'save-video-hint'}),
    format: select('format', [option('webm', 'WebM (VP9)', true), option('mp4', 'MP4 (H.264)')]),
    formatNote: element('span', {id: kId + 'format-note', class: 'save-video-hint'}),
    summary: element('p', {id: kId + 'summary', class: 'save-video-hint', 'aria-live': 'polite'}),
    make: element('button', {id: kId + 'make', type: 'submit'}, 'Make video'),
    bar: element('progress', {id: kId + 'progress', max: '1', value: '0'}),
    status: element('span', {id: kId + 'status', 'aria-live': 'polite'}),
    cancel: element('button', {id: kId + 'cancel', type: 'button'}, 'Cancel'),
    message: element('p', {id: kId + 'message', role: 'alert'}),
    download: element('a', {id: kId + 'download'}),
  };
  c.format.setAttribute('aria-describedby', c.formatNote.id);
  const customRow = field('Width × height', c.customSize);
  customRow.hidden = true;
  c.settings = element('fieldset', {},
    element('legend', {}, 'Save video'),
    field('Size', c.size), customRow,
    field('Frames a second', c.fps),
    field('Pace (ticks a second)', c.rate),
    field('Fit: read by (m:ss, or music)', c.fit),
    field('From (tick or m:ss)', c.from, c.fromNow),
    field('To (tick or m:ss)', c.to),
    field('Length (m:ss)', c.length),
    field('Stroke width (pixels)', c.lineWidth),
    field('Smooth letters (supersample)', c.supersample),
    field('Transparent background', c.transparent),
    field('With the music', c.music, c.musicNote),
    field('Format', c.format, c.formatNote),
    c.summary, c.make);
  c.customRow = customRow;
  c.progress = element('div', {class: 'save-video-progress', hidden: true},
                       element('label', {for: c.bar.id}, 'Progress'), c.bar, c.status, c.cancel);
  c.result = element('p', {class: 'save-video-result', hidden: true}, c.download);
  c.form = element('form', {class: 'save-video', 'aria-label': 'Save video', novalidate: true},
                   c.settings, c.progress, c.message, c.result);
  return c;
}

// --- What the controls say ------------------------------------------------

// The panel's settings; a field left empty takes the default, the page's
// own pace, fit and start among them.
function settingsOf(c) {
  const fit = c.fit.value.trim();
  return {
    size: c.size.value === 'custom' ? c.customSize.value : c.size.value,
    fps: Number(c.fps.value),
    rate: c.rate.value.trim(),
    fit: /^music$/i.test(fit) ? 'music' : fit,
    from: c.from.value.trim(),
    to: c.to.value.trim(),
    duration: c.length.value.trim(),
    transparent: c.transparent.checked,
    format: c.format.value,
    lineWidth: c.lineWidth.value,
    supersample: Number(c.supersample.value),
  };
}

// "1 frame", "2 frames", "1,200 frames".
function framesText(n) {
  return `${n.toLocaleString('en')} ${n === 1 ? 'frame' : 'frames'}`;
}

function megabytes(bytes) {
  return `${(bytes / 1e6).toFixed(bytes < 1e7 ? 1 : 0)} MB`;
}

// A pace as short as it reads: 720, 900.934.
function paceText(ticks) {
  return String(Number(ticks.toPrecision(6)));
}

// What the empty fields stand for: the page's pace, fit and start.
function showDefaults(c, program) {
  const page = program.pace ? program.pace() : {rate: kDefaultRate, fit: null};
  c.rate.placeholder = page.fit !== null ? 'the fit\'s' : `${paceText(page.rate)} (the page's pace)`;
  c.fit.placeholder = page.fit !== null ? `${clockText(page.fit)} (the page's)` : 'none';
  c.from.placeholder = `${program.startTick ? program.startTick() : 0} (the start)`;
}

// The frames and length the settings give, or what is wrong with them;
// the last tick's box offers the end these settings give by default.
function summarise(c, program) {
  showDefaults(c, program);
  try {
    const settings = settingsOf(c);
    let v = resolveSettings(settings, program);
    c.to.placeholder = `${v.to} (the end)`;  // where the video ends, given no last tick
    c.lineWidth.placeholder = `${program.strokeWidth(v.width, v.height)} (this size's own)`;
    // With the music and no length, the video lasts as long as the music.
    const withMusic = c.music.checked && program.musicDuration && program.musicDuration() !== null &&
                      soundSetsLength(settings, program);
    if (withMusic) v = resolveSettings({...settings, duration: program.musicDuration()}, program);
    const frames = frameCount(v);
    c.summary.textContent = `${framesText(frames)}, ${clockText(frames / v.fps)} of video ` +
                            `(${paceText(rateOf(v))} ticks a second, ` +
                            `${paceText(v.ticksPerFrame / v.paceFrames)} a frame` +
                            `${withMusic ? ', as long as the music' : ''}).`;
  } catch (e) {
    c.summary.textContent = e.message;
  }
}

// MP4 where the browser has H.264 and the video no alpha; WebM otherwise.
function updateFormats(c, h264) {
  const mp4 = c.format.querySelector('option[value="mp4"]');
  mp4.disabled = !h264 || c.transparent.checked;
  if (mp4.disabled && c.format.value === 'mp4') c.format.value = 'webm';
  c.formatNote.textContent = !h264 ? 'This browser has no H.264 encoder: MP4 cannot be made here.'
                           : c.transparent.checked ? 'A transparent video is WebM: MP4 holds no alpha.' : '';
}

function showProgress(c, p) {
  c.bar.max = p.total;
  c.bar.value = p.frames;
  const rate = p.perSecond >= 10 ? Math.round(p.perSecond) : p.perSecond.toFixed(1);
  c.status.textContent = `${p.frames.toLocaleString('en')} of ${framesText(p.total)}, ` +
                         `${rate} frames a second, ${clockText(p.secondsLeft)} left`;
}

// --- Making the video -------------------------------------------------------

function offerDownload(panel, blob, name) {
  const c = panel.controls;
  panel.url = URL.createObjectURL(blob);
  c.download.href = panel.url;
  c.download.download = name;
  c.download.textContent = `Download ${name} (${megabytes(blob.size)})`;
  c.result.hidden = false;
}

function dropDownload(panel) {
  if (panel.url) URL.revokeObjectURL(panel.url);
  panel.url = null;
  panel.controls.result.hidden = true;
  panel.controls.download.removeAttribute('href');
}

async function make(panel) {
  const c = panel.controls;
  dropDownload(panel);
  c.message.textContent = '';
  const settings = settingsOf(c);
  let name = null;
  try {
    name = fileName(resolveSettings(settings, panel.program));
  } catch (e) {
    // saveVideo says what is wrong, as it says it to any caller
  }
  panel.abort = new AbortController();
  c.settings.disabled = true;
  c.progress.hidden = false;
  c.bar.value = 0;
  c.status.textContent = 'Starting…';
  c.cancel.focus();
  try {
    const blob = await saveVideo(panel.program, c.music.checked ? {...settings, audio: true} : settings,
                                 {onProgress: (p) => showProgress(c, p), signal: panel.abort.signal});
    offerDownload(panel, blob, name);
    if (panel.note) panel.note(`The video is ready: ${name}, ${megabytes(blob.size)}.`);
  } catch (e) {
    c.message.textContent = e.name === 'AbortError' ? 'Cancelled: no video was saved.' : e.message;
  } finally {
    panel.abort = null;
    c.progress.hidden = true;
    c.settings.disabled = false;
    (c.result.hidden ? c.make : c.download).focus();
  }
}

function listen(panel, h264) {
  const c = panel.controls;
  const update = () => {
    c.message.textContent = '';  // what went wrong with the last settings, not these
    c.customRow.hidden = c.size.value !== 'custom';
    updateFormats(c, h264);
    summarise(c, panel.program);
  };
  for (const control of [c.size, c.customSize, c.fps, c.rate, c.fit, c.from, c.to, c.length, c.lineWidth,
                         c.supersample, c.transparent, c.format, c.music]) {
    control.addEventListener('input', update);
    control.addEventListener('change', update);
  }
  c.fromNow.addEventListener('click', () => {
    c.from.value = String(panel.program.currentTick());
    update();
  });
  c.form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (!panel.abort) make(panel);
  });
  c.cancel.addEventListener('click', () => {
    if (panel.abort) panel.abort.abort();
  });
  update();
}

// The music choice: on once music is loaded, off without it.
function showMusic(c, program) {
  const music = program.music ? program.music() : null;
  if (music === null) c.music.checked = false;
  else if (c.music.disabled) c.music.checked = true;
  c.music.disabled = music === null;
  c.musicNote.textContent = music === null ? 'Load music with Music… to put it in the video.'
                          : `${music.name || 'The music'}: the video lasts as long as it, unless a fit, a last ` +
                            'tick or a length is given.';
}

// The page's music is new (or gone): the page calls it when it changes.
export function musicChanged(container) {
  const panel = panels.get(container);
  if (panel) {
    showMusic(panel.controls, panel.program);
    summarise(panel.controls, panel.program);
  }
}

// The panel's end, summary and hints anew, for the text the page holds now:
// the page calls it whenever its text changes.
export function textChanged(container) {
  const panel = panels.get(container);
  if (panel) summarise(panel.controls, panel.program);
}

// Shows the panel in `container` for `program`; `note(text)` writes a line
// to the page's console pane. Opened again, the same panel comes back, with
// its settings and any video in the making.
export async function openPanel(container, program, note) {
  let panel = panels.get(container);
  if (!panel) {
    panel = {program, note, controls: buildPanel(), abort: null, url: null};
    panels.set(container, panel);
    container.replaceChildren(panel.controls.form);
    listen(panel, await hasH264());
  }
  panel.program = program;
  panel.note = note;
  showMusic(panel.controls, program);
  summarise(panel.controls, program);
  container.hidden = false;
  (panel.abort ? panel.controls.cancel : panel.controls.size).focus();
}
