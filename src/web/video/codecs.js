// Which WebCodecs encoder a video gets: VP9 for WebM (VP8 where VP9 cannot
// be had), H.264 for MP4, each at the level its size and rate need, as the
// browser reports it can encode.

import {VideoError} from './settings.js';

// VP9 levels: [level, luma samples a second, luma samples a picture].
const kVp9Levels = [
  [10, 829440, 36864], [11, 2764800, 73728], [20, 4608000, 122880], [21, 9216000, 245760],
  [30, 20736000, 552960], [31, 36864000, 983040], [40, 83558400, 2228224], [41, 160432128, 2228224],
  [50, 311951360, 8912896], [51, 588251136, 8912896], [52, 1176502272, 8912896],
  [60, 1176502272, 35651584], [61, 2353004544, 35651584], [62, 4706009088, 35651584],
];

// H.264 levels: [level_idc, macroblocks a second, macroblocks a frame].
const kAvcLevels = [
  [31, 108000, 3600], [32, 216000, 5120], [40, 245760, 8192], [42, 522240, 8704],
  [50, 589824, 22080], [51, 983040, 36864], [52, 2073600, 36864], [60, 4177920, 139264],
  [61, 8355840, 139264], [62, 16711680, 139264],
];

function hex2(n) {
  return n.toString(16).padStart(2, '0');
}

// The lowest level that holds `picture` units a frame at `rate` a second.
function levelFor(levels, picture, rate) {
  const fits = levels.find(([, perSecond, perPicture]) => picture <= perPicture && picture * rate <= perSecond);
  return (fits || levels[levels.length - 1])[0];
}

function vp9Codec(v) {
  const level = levelFor(kVp9Levels, v.width * v.height, v.fps);
  return `vp09.00.${String(level).padStart(2, '0')}.08`;  // profile 0, 8 bits
}

// High profile first, then Constrained Baseline (all some encoders make).
function avcCodecs(v) {
  const macroblocks = Math.ceil(v.width / 16) * Math.ceil(v.height / 16);
  const level = hex2(levelFor(kAvcLevels, macroblocks, v.fps));
  return [`avc1.6400${level}`, `avc1.42e0${level}`];
}

// The candidates for a format: [container's codec name, WebCodecs codec string].
function candidates(v) {
  if (v.format === 'mp4') return avcCodecs(v).map((codec) => ['avc', codec]);
  return [['vp9', vp9Codec(v)], ['vp8', 'vp8']];
}

// A bit rate generous for thin strokes on black, which VP9 and H.264 spend
// little on: about 0.1 bit a pixel.
function bitrateFor(v) {
  return Math.round(Math.min(200e6, v.width * v.height * v.fps * 0.1));
}

export function encoderConfig(v, codec) {
  const config = {
    codec,
    width: v.width,
    height: v.height,
    framerate: v.fps,
    bitrate: bitrateFor(v),
    bitrateMode: 'variable',
    latencyMode: 'quality',
    alpha: 'discard',  // the alpha plane, when there is one, goes to an encoder of its own
  };
  if (codec.startsWith('avc1')) config.avc = {format: 'avc'};  // as MP4 stores it
  return config;
}

async function supported(config) {
  try {
    return (await VideoEncoder.isConfigSupported(config)).supported === true;
  } catch (e) {
    return false;  // a config the browser cannot even parse
  }
}

// The first candidate the browser encodes for `v`: {name, config}, or null.
async function firstSupported(v) {
  for (const [name, codec] of candidates(v)) {
    const config = encoderConfig(v, codec);
    if (await supported(config)) return {name, config};
  }
  return null;
}

const kFormatNames = {webm: 'WebM (VP9 or VP8)', mp4: 'MP4 (H.264)'};

// The encoder for `v`: {name (the container's codec), config}. Throws a
// VideoError saying what the browser lacks.
export async function chooseEncoder(v) {
  if (typeof VideoEncoder === 'undefined' || typeof VideoFrame === 'undefined') {
    throw new VideoError('This browser has no WebCodecs video encoder, so it cannot make a video here. ' +
                         'Recent Chrome, Edge, Safari and Firefox have one; tolvaren-record makes the same ' +
                         'video on Linux.');
  }
  const chosen = await firstSupported(v);
  if (chosen) return chosen;
  // Refused at this size, or at any?
  if (await firstSupported({...v, width: 640, height: 360, fps: 30})) {
    throw new VideoError(`This browser's ${kFormatNames[v.format]} encoder refuses ${v.width}x${v.height} ` +
                         `at ${v.fps} frames a second: choose a smaller size or a lower rate.`);
  }
  if (v.format === 'mp4') {
    throw new VideoError('This browser has no H.264 encoder, so it cannot make MP4: choose WebM.');
  }
  throw new VideoError('This browser has no VP9 or VP8 encoder, so it cannot make WebM.');
}

// Whether MP4 can be offered at all, for the panel.
export async function hasH264() {
  if (typeof VideoEncoder === 'undefined') return false;
  return (await firstSupported({width: 1280, height: 720, fps: 30, format: 'mp4'})) !== null;
}
