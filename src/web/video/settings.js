// A video's settings, with the recorder's names, defaults and limits, and
// what follows from them: which frames, at which ticks and times, and the
// file's name. Plain arithmetic; a bad setting throws a VideoError whose
// message says what to change.

// The recorder's limits and defaults, generated from its header when the
// site is built.
import {kDefaultFps, kDefaultFrameHeight, kDefaultFrameWidth, kDefaultTicksPerFrame, kMaxDuration, kMaxFps,
        kMaxFrameHeight, kMaxFrameWidth, kMaxLineWidth, kMaxSupersample, kMaxTick, kMaxTicksPerFrame,
        kMinFrameSide, kMinLineWidth} from 'recorder-limits';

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
  ticksPerFrame: kDefaultTicksPerFrame,  // at 60 frames a second a row of the sample comes up every 2.3 s
  from: 0,
  transparent: false,
  format: 'webm',
  lineWidth: null,  // stroke width in pixels; null: the size's own, as the recorder's without --line-width
  supersample: 1,
};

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

// The settings made whole: every field checked, the defaults filled in.
// `lastTick(from, width, height, lineWidth, supersample)` gives the default
// last tick, the program's end for frames drawn so (as the recorder's
// --until-gone; lineWidth 0: the size's own): the tick from which nothing
// is lit, or `from` itself once it is past that. lineWidth comes out 0 for
// the size's own.
export function resolveSettings(settings, lastTick) {
  const names = [...Object.keys(kDefaults), 'to'];
  if (settings !== undefined && settings !== null && (typeof settings !== 'object' || Array.isArray(settings))) {
    throw new VideoError(`The settings are an object of ${names.join(', ')}, e.g. {size: '1920x1080'}, ` +
                         `not ${typeof settings === 'string' ? `"${settings}"` : String(settings)}.`);
  }
  for (const name of Object.keys(settings || {})) {
    if (!names.includes(name)) throw new VideoError(`There is no setting "${name}": the settings are ${names.join(', ')}.`);
  }
  const s = {...kDefaults, ...settings};
  const {width, height} = parseSize(s.size);
  const fps = inRange('The frame rate', s.fps, 1, kMaxFps);
  const ticksPerFrame = inRange('Ticks a frame', s.ticksPerFrame, 1, kMaxTicksPerFrame);
  const from = inRange('The first tick', s.from, 0, kMaxTick);
  const lineWidth = s.lineWidth === undefined || s.lineWidth === null || s.lineWidth === '' ? 0
                  : inRange('The stroke width', s.lineWidth, kMinLineWidth, kMaxLineWidth);
  const supersample = inRange('Supersample', s.supersample, 1, kMaxSupersample);
  const to = s.to === undefined || s.to === null || s.to === '' ? lastTick(from, width, height, lineWidth, supersample)
           : inRange('The last tick', s.to, 0, kMaxTick);
  if (from > to) throw new VideoError(`The first tick (${from}) is after the last (${to}).`);
  const frames = frameCount({from, to, ticksPerFrame});
  if (frames > kMaxDuration * fps) {
    throw new VideoError(`${frames.toLocaleString('en')} frames at ${fps} a second last more than a day ` +
                         `(${kMaxDuration.toLocaleString('en')} s), the longest video: choose a later first tick, ` +
                         'an earlier last one, or more ticks a frame.');
  }
  if (typeof s.transparent !== 'boolean') throw new VideoError('Transparent must be true or false.');
  const format = String(s.format).toLowerCase();
  if (!kFormats.includes(format)) throw new VideoError(`The format must be WebM or MP4, not "${s.format}".`);
  if (format === 'mp4' && s.transparent) {
    throw new VideoError('MP4 holds no alpha channel: a transparent video is made as WebM.');
  }
  return {width, height, fps, ticksPerFrame, from, to, transparent: s.transparent, format, lineWidth, supersample};
}

// Frames k = 0, 1, ... show tick from + k * ticksPerFrame, up to `to`.
export function frameCount(v) {
  return Math.floor((v.to - v.from) / v.ticksPerFrame) + 1;
}

export function frameTick(v, k) {
  return v.from + k * v.ticksPerFrame;
}

// Frame k starts at k / fps seconds, in whole microseconds as WebCodecs
// counts them; its duration runs to the next frame's start.
export function frameTimestamp(v, k) {
  return Math.round(k * 1e6 / v.fps);
}

export function frameDuration(v, k) {
  return frameTimestamp(v, k + 1) - frameTimestamp(v, k);
}

export function fileName(v) {
  return `crawl-${v.width}x${v.height}-${v.fps}fps${v.transparent ? '-transparent' : ''}.${v.format}`;
}
