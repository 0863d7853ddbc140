// A video's settings, with the recorder's names, defaults and limits, and
// what follows from them: which frames, at which ticks and times, and the
// file's name. Plain arithmetic; a bad setting throws a VideoError whose
// message says what to change.

// The recorder's limits and defaults, generated from its header when the
// site is built.
import {kDefaultFps, kDefaultFrameHeight, kDefaultFrameWidth, kDefaultRate, kMaxDuration, kMaxFps,
        kMaxFrameHeight, kMaxFrameWidth, kMaxLineWidth, kMaxRate, kMaxSupersample, kMaxTick, kMaxTicksPerFrame,
        kMinFrameSide, kMinLineWidth} from 'recorder-limits';

import {framesUpTo, paceOf, parseTickOrTime, parseTime, partAtFrame, ticksASecond, ticksAtFrame}
  from '../page/pace.js';

export class VideoError extends Error {
  constructor(message) {
    super(message);
    this.name = 'VideoError';
  }
}

export const kSizes = ['1280x720', '1920x1080'];  // the sizes offered by name
export const kFormats = ['webm', 'mp4'];

export const kDefaults = {
  size: `${kDefaultFrameWidth}x${kDefaultFrameHeight}`,
  fps: kDefaultFps,
  transparent: false,
  format: 'webm',
  lineWidth: null,  // stroke width in pixels; null: the size's own, as the recorder's without --line-width
  supersample: 1,
};

// Every setting, in the order the messages list them. The pace is one of
// ticksPerFrame, rate and fit (by default the page's, or 1x: kDefaultRate
// ticks a second); the end one of to, duration and fit (by default the
// read end), as the recorder takes its options.
export const kNames = ['size', 'fps', 'ticksPerFrame', 'rate', 'from', 'to', 'duration', 'fit', 'transparent',
                       'format', 'lineWidth', 'supersample'];
// The sound's settings, which audio.js reads: named with the others where
// a setting's name is wrong, and left alone here.
export const kSoundNames = ['audio', 'audioOffset', 'audioFade'];
const kAllNames = [...kNames, ...kSoundNames];
const kPaceNames = ['ticksPerFrame', 'rate', 'fit'];
const kEndNames = ['to', 'duration', 'fit'];

// A whole number from a number or a string of digits; null for anything else.
function whole(value) {
  if (typeof value === 'number') return Number.isSafeInteger(value) ? value : null;
  if (typeof value === 'string' && /^[0-9]+$/.test(value.trim())) {
    const n = Number(value.trim());
    return Number.isSafeInteger(n) ? n : null;
  }
  return null;
}

function inRange(name, value, low, high) {
  const n = whole(value);
  if (n === null || n < low || n > high) {
    throw new VideoError(`${name} must be a whole number from ${low} to ${high}, not "${value}".`);
  }
  return n;
}

function parseSize(size) {
  const match = /^\s*([0-9]+)\s*[xX×]\s*([0-9]+)\s*$/.exec(String(size));
  const width = match ? Number(match[1]) : NaN;
  const height = match ? Number(match[2]) : NaN;
  if (!match || width % 2 !== 0 || height % 2 !== 0 || width < kMinFrameSide || height < kMinFrameSide ||
      width > kMaxFrameWidth || height > kMaxFrameHeight) {
    throw new VideoError(`The size must be WxH in even numbers, ${kMinFrameSide} to ${kMaxFrameWidth} wide and ` +
                         `${kMinFrameSide} to ${kMaxFrameHeight} high (e.g. 1280x720), not "${size}".`);
  }
  return {width, height};
}

// Seconds above 0 and up to a day, as a number or a time ("2.5", "1:30").
function seconds(name, value, example) {
  const s = typeof value === 'number' ? value : parseTime(value);
  if (!(s > 0 && s <= kMaxDuration)) {
    throw new VideoError(`${name} must be seconds above 0 and up to ${kMaxDuration} (e.g. ${example}), ` +
                         `not "${value}".`);
  }
  return s;
}

// A tick, or a time at `rate` ticks a second from tick 0 (null: no pace to
// count it at, with a fit).
function tickOrTime(name, value, rate) {
  const given = parseTickOrTime(value);
  if (given === null) {
    throw new VideoError(`${name} must be a whole number from 0 to ${kMaxTick}, or a time (m:ss, or seconds ` +
                         `such as 12.5 s), not "${value}".`);
  }
  if (given.seconds !== undefined && rate === null) {
    throw new VideoError(`${name} must be given in ticks with a fit, whose pace it sets, not as a time ("${value}").`);
  }
  const tick = given.seconds !== undefined ? Math.round(given.seconds * rate) : given.ticks;
  if (tick > kMaxTick) throw new VideoError(`${name} must be a whole number from 0 to ${kMaxTick}, not "${value}".`);
  return tick;
}

// The settings made whole: every field checked, the defaults filled in.
// `program` gives what depends on the text and the page:
//   lastTick(from, width, height, lineWidth, supersample): the default last
//     tick, the program's for frames drawn so (as the recorder's with no
//     length option: the read end; lineWidth 0: the size's own);
//   readEndAfter(from): the read end of the crawl's cycle of `from`, or -1
//     when `from` is at or past it; readEnd(): the read end in a cycle;
//   and, on the page, pace(): {rate, fit}, the page's own pace in ticks a
//     second and the seconds it is fitted to (null: none), the default
//     pace; startTick(): where the page's crawl starts, the default first
//     tick; musicDuration(): the music's seconds, null for none.
// lineWidth comes out 0 for the size's own. Frame k of the video shows
// frameTick(v, k), framePart(v, k) of the way to the next tick.
export function resolveSettings(settings, program) {
  if (settings !== undefined && settings !== null && (typeof settings !== 'object' || Array.isArray(settings))) {
    throw new VideoError(`The settings are an object of ${kAllNames.join(', ')}, e.g. {size: '1920x1080'}, ` +
                         `not ${typeof settings === 'string' ? `"${settings}"` : String(settings)}.`);
  }
  for (const name of Object.keys(settings || {})) {
    if (!kAllNames.includes(name)) {
      throw new VideoError(`There is no setting "${name}": the settings are ${kAllNames.join(', ')}.`);
    }
  }
  const s = {...kDefaults};
  for (const [name, value] of Object.entries(settings || {})) {
    if (kSoundNames.includes(name)) continue;
    if (value !== undefined && value !== null && value !== '') s[name] = value;
  }
  for (const group of [kPaceNames, kEndNames]) {
    const given = group.filter((name) => s[name] !== undefined);
    if (given.length > 1) throw new VideoError(`${given[0]} and ${given[1]} cannot both be given.`);
  }
  const {width, height} = parseSize(s.size);
  const fps = inRange('The frame rate', s.fps, 1, kMaxFps);
  const lineWidth = s.lineWidth === undefined || s.lineWidth === null ? 0
                  : inRange('The stroke width', s.lineWidth, kMinLineWidth, kMaxLineWidth);
  const supersample = inRange('Supersample', s.supersample, 1, kMaxSupersample);

  // The page's pace where none is given: its fit, where it has one and no
  // end is given; else its ticks a second, whole.
  const page = program.pace ? program.pace() : {rate: kDefaultRate, fit: null};
  let fit = s.fit;
  let rate = s.rate;
  if (s.ticksPerFrame === undefined && rate === undefined && fit === undefined) {
    if (page.fit !== null && s.to === undefined && s.duration === undefined) fit = page.fit;
    else rate = Math.min(kMaxRate, Math.max(1, Math.round(page.rate)));
  }
  let pace = null;
  if (s.ticksPerFrame !== undefined) {
    pace = {ticksPerFrame: inRange('Ticks a frame', s.ticksPerFrame, 1, kMaxTicksPerFrame), paceFrames: 1};
  } else if (rate !== undefined) {
    rate = inRange('The rate (ticks a second)', rate, 1, kMaxRate);
    if (rate > kMaxTicksPerFrame * fps) {
      throw new VideoError(`The rate, ${rate} ticks a second, is more than ${kMaxTicksPerFrame} ticks a frame at ` +
                           `${fps} frames a second.`);
    }
    pace = paceOf(rate, fps);
  }
  const from = s.from === undefined ? (program.startTick ? program.startTick() : 0)
             : tickOrTime('The first tick', s.from, pace === null ? null : ticksASecond(pace, fps));

  let to;
  let frames = null;
  if (fit !== undefined) {
    let length;
    if (fit === 'music') {
      length = program.musicDuration ? program.musicDuration() : null;
      if (length === null) throw new VideoError('A fit to the music needs music: load a sound file first.');
    } else {
      length = seconds('The fit', fit, '30 or 1:30');
    }
    frames = Math.round(length * fps);
    if (frames < 2) throw new VideoError(`A fit of ${length} s is less than two frames at ${fps} a second.`);
    to = program.readEndAfter(from);
    if (to < 0) {
      throw new VideoError(`The text is read by tick ${program.readEnd()} of the crawl's cycle, and the first tick ` +
                           `(${from}) is not before it: nothing to fit.`);
    }
    pace = paceOf(to - from, frames - 1);
  } else if (s.duration !== undefined) {
    const length = seconds('The length', s.duration, '10 or 2.5');
    frames = Math.round(length * fps);
    if (frames < 1) throw new VideoError(`A length of ${length} s is less than one frame at ${fps} a second.`);
    to = from + ticksAtFrame(pace, frames - 1);
  } else {
    to = s.to === undefined ? program.lastTick(from, width, height, lineWidth, supersample)
       : tickOrTime('The last tick', s.to, ticksASecond(pace, fps));
    if (from > to) throw new VideoError(`The first tick (${from}) is after the last (${to}).`);
    frames = framesUpTo(pace, from, to);
  }
  if (frames > kMaxDuration * fps) {
    throw new VideoError(`${frames.toLocaleString('en')} frames at ${fps} a second last more than a day ` +
                         `(${kMaxDuration.toLocaleString('en')} s), the longest video: choose a later first tick, ` +
                         'an earlier last one, or a faster pace.');
  }
  if (typeof s.transparent !== 'boolean') throw new VideoError('Transparent must be true or false.');
  const format = String(s.format).toLowerCase();
  if (!kFormats.includes(format)) throw new VideoError(`The format must be WebM or MP4, not "${s.format}".`);
  if (format === 'mp4' && s.transparent) {
    throw new VideoError('MP4 holds no alpha channel: a transparent video is made as WebM.');
  }
  return {width, height, fps, ...pace, from, to, frames, transparent: s.transparent, format, lineWidth, supersample};
}

export function frameCount(v) {
  return v.frames;
}

// The tick frame k shows, and how far past it towards the next.
export function frameTick(v, k) {
  return v.from + ticksAtFrame(v, k);
}

export function framePart(v, k) {
  return partAtFrame(v, k);
}

// The pace in ticks a second.
export function rateOf(v) {
  return ticksASecond(v, v.fps);
}

export function frameTimestamp(v, k) {
  return Math.round(k * 1e6 / v.fps);
}

export function frameDuration(v, k) {
  return frameTimestamp(v, k + 1) - frameTimestamp(v, k);
}

export function fileName(v) {
  return `crawl-${v.width}x${v.height}-${v.fps}fps${v.transparent ? '-transparent' : ''}.${v.format}`;
}
