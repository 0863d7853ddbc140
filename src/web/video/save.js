// A video of the crawl, made in the page: each frame drawn by the program
// at its tick, handed to a WebCodecs encoder as it is drawn, and the
// encoded packets muxed into the file in memory. With a transparent
// background the alpha plane has an encoder of its own, as WebM stores it
// (VP9 encoders in browsers keep no alpha themselves).
//
// At most a few frames wait in each encoder and a few packets before the
// muxer, so only the file itself grows with the video's length.

import {BufferTarget, EncodedPacket, EncodedVideoPacketSource, Mp4OutputFormat, Output, WebMOutputFormat}
  from 'mediabunny';

import {kAheadSeconds, openSound, planSound, soundSettings} from './audio.js';
import {chooseEncoder} from './codecs.js';
import {i420Planes, kVideoColourSpace, rgbaToI420} from './colour.js';
import {VideoError, frameCount, frameDuration, framePart, frameTick, frameTimestamp, kSoundNames, resolveSettings}
  from './settings.js';

const kQueueLimit = 4;         // frames waiting in an encoder before the next is drawn
const kMuxLimit = 16;          // packets waiting for the muxer
const kKeyFrameSeconds = 2;    // a key frame this often, so a player can seek
const kYieldMs = 30;           // the page gets its turn at least this often
const kProgressMs = 100;       // progress reported this often, and at the end

// --- The file ---------------------------------------------------------------

function openMuxer(v, codecName) {
  const output = new Output({
    // MP4 with its index at the front, for browsers and phones, as the recorder writes it.
    format: v.format === 'mp4' ? new Mp4OutputFormat({fastStart: 'in-memory'}) : new WebMOutputFormat(),
    target: new BufferTarget(),
  });
  const source = new EncodedVideoPacketSource(codecName);
  output.addVideoTrack(source, {frameRate: v.fps, canBeTransparent: v.transparent});
  return {output, source};
}

function chunkBytes(chunk) {
  const bytes = new Uint8Array(chunk.byteLength);
  chunk.copyTo(bytes);
  return bytes;
}

// Hands the packets to the muxer in frame order, each colour packet with
// the alpha packet of its frame when there is one.
class PacketWriter {
  constructor(source, withAlpha) {
    this.source = source;
    this.withAlpha = withAlpha;
    this.colour = [];  // {chunk, meta} not yet written
    this.alpha = [];   // chunks not yet written
    this.pending = 0;  // packets handed over, not yet taken
    this.written = Promise.resolve();
    this.failure = null;
  }

  addColour(chunk, meta) {
    this.colour.push({chunk, meta});
    this.drain();
  }

  addAlpha(chunk) {
    this.alpha.push(chunk);
    this.drain();
  }

  drain() {
    while (this.colour.length > 0 && (!this.withAlpha || this.alpha.length > 0)) {
      const {chunk, meta} = this.colour.shift();
      let sideData;
      if (this.withAlpha) {
        const alpha = this.alpha.shift();
        if (alpha.timestamp !== chunk.timestamp) this.fail(new Error('the alpha encoder lost step with the colour'));
        sideData = {alpha: chunkBytes(alpha)};
      }
      const packet = EncodedPacket.fromEncodedChunk(chunk, sideData);
      ++this.pending;
      this.written = this.written.then(() => (this.failure ? undefined : this.source.add(packet, meta)))
        .then(() => { --this.pending; }, (e) => this.fail(e));
    }
  }

  fail(e) {
    this.failure = this.failure || e;
  }
}

// --- The encoders -----------------------------------------------------------

function openEncoders(config, writer, withAlpha) {
  const encoders = {failure: null};
  const fail = (e) => { encoders.failure = encoders.failure || e; };
  encoders.colour = new VideoEncoder({output: (chunk, meta) => writer.addColour(chunk, meta), error: fail});
  encoders.colour.configure(config);
  if (withAlpha) {
    encoders.alpha = new VideoEncoder({output: (chunk) => writer.addAlpha(chunk), error: fail});
    encoders.alpha.configure(config);
  }
  return encoders;
}

function each(encoders) {
  return encoders.alpha ? [encoders.colour, encoders.alpha] : [encoders.colour];
}

function closeEncoders(encoders) {
  for (const encoder of each(encoders)) if (encoder.state !== 'closed') encoder.close();
}

// --- The frames -------------------------------------------------------------

function frameInit(v, k, format) {
  return {format, codedWidth: v.width, codedHeight: v.height,
          timestamp: frameTimestamp(v, k), duration: frameDuration(v, k)};
}

// The frame's colour, as video holds it (the recorder's levels and tags);
// its alpha, if any, is left out. `planes` is the picture's buffer, reused
// frame after frame (a VideoFrame keeps a copy).
function colourFrame(rgba, planes, v, k) {
  return new VideoFrame(rgbaToI420(rgba, v.width, v.height, planes),
                        {...frameInit(v, k, 'I420'), colorSpace: kVideoColourSpace});
}

// A transparent frame as WebM holds it: the colour, where nothing shows
// the crawl's yellow (so that edges keep their colour when the encoder
// halves the chroma), and the alpha as the brightness of a picture of its
// own (I420 of full range: the alpha as Y, exactly, and neutral chroma).
const kHidden = [255, 255, 0];  // the colour under alpha 0: the crawl's, at full strength

function framePlanes(v) {
  const planes = {yuv: i420Planes(v.width, v.height)};
  if (v.transparent) {
    const luma = v.width * v.height;
    planes.colour = new Uint8Array(luma * 4);
    planes.alpha = i420Planes(v.width, v.height);
    planes.alpha.fill(128, luma);
  }
  return planes;
}

function transparentFrames(rgba, planes, v, k) {
  const {colour, alpha} = planes;
  for (let i = 0, j = 0; j < rgba.length; ++i, j += 4) {
    const a = rgba[j + 3];
    alpha[i] = a;
    colour[j] = a === 0 ? kHidden[0] : rgba[j];
    colour[j + 1] = a === 0 ? kHidden[1] : rgba[j + 1];
    colour[j + 2] = a === 0 ? kHidden[2] : rgba[j + 2];
  }
  return [colourFrame(colour, planes.yuv, v, k),
          new VideoFrame(alpha, {...frameInit(v, k, 'I420'), colorSpace: {...kVideoColourSpace, fullRange: true}})];
}

function encode(encoder, frame, keyFrame) {
  try {
    encoder.encode(frame, {keyFrame});
  } finally {
    frame.close();
  }
}

// --- The run ----------------------------------------------------------------

function cancelled() {
  return new DOMException('The video was cancelled.', 'AbortError');
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function checkGoing(signal, encoders, writer) {
  if (signal && signal.aborted) throw cancelled();
  const failure = encoders.failure || writer.failure;
  if (failure) throw failure;
}

// Waits while the encoders or the muxer hold as much as they may.
async function room(encoders, writer, signal) {
  for (;;) {
    checkGoing(signal, encoders, writer);
    const full = each(encoders).filter((e) => e.encodeQueueSize > kQueueLimit);
    if (full.length === 0 && writer.pending <= kMuxLimit) return;
    const dequeued = full.map((e) => new Promise((resolve) => e.addEventListener('dequeue', resolve, {once: true})));
    await Promise.race([...dequeued, sleep(10)]);  // the timeout for a browser without the event, and the muxer
  }
}

// Reports frames done, frames a second and seconds left.
function progressReporter(total, onProgress) {
  const start = performance.now();
  let last = -Infinity;
  return (done) => {
    const now = performance.now();
    if (!onProgress || (now - last < kProgressMs && done < total)) return;
    last = now;
    const perSecond = done / Math.max((now - start) / 1000, 1e-3);
    onProgress({frames: done, total, perSecond, secondsLeft: (total - done) / perSecond});
  };
}

async function encodeFrames(program, text, v, encoders, writer, sound, options) {
  const total = frameCount(v);
  const report = progressReporter(total, options.onProgress);
  const planes = framePlanes(v);
  const keyEvery = Math.max(1, kKeyFrameSeconds * v.fps);
  let yielded = performance.now();
  for (let k = 0; k < total; ++k) {
    await room(encoders, writer, options.signal);
    if (sound) await sound.upTo((k + 1) / v.fps + kAheadSeconds);
    // Between two ticks, the plane part of the way to the next, as the recorder draws it.
    const rgba = program.renderAt(text, frameTick(v, k), v.width, v.height, v.transparent, v.lineWidth, v.supersample,
                                  framePart(v, k));
    if (!rgba) {
      const drawn = v.supersample > 1 ? ` drawn ${v.supersample} times as large` : '';
      throw new VideoError(`This browser cannot draw frames of ${v.width}x${v.height}${drawn} (beyond what its ` +
                           'graphics can draw, or its memory): choose a smaller size' +
                           (v.supersample > 1 ? ' or less supersampling.' : '.'));
    }
    const keyFrame = k % keyEvery === 0;
    if (encoders.alpha) {
      const [colour, alpha] = transparentFrames(rgba, planes, v, k);
      encode(encoders.colour, colour, keyFrame);
      encode(encoders.alpha, alpha, keyFrame);
    } else {
      encode(encoders.colour, colourFrame(rgba, planes.yuv, v, k), keyFrame);
    }
    report(k + 1);
    if (performance.now() - yielded > kYieldMs) {
      await sleep(0);  // the page's own events: Cancel, the progress bar, the crawl
      yielded = performance.now();
    }
  }
}

async function finish(encoders, writer, sound, output, signal) {
  await Promise.all(each(encoders).map((e) => e.flush()));
  await writer.written;
  if (sound) await sound.finish();
  checkGoing(signal, encoders, writer);
  await output.finalize();
  return new Blob([output.target.buffer], {type: await output.getMimeType()});
}

// What a failure is called where the panel shows it.
function explained(e) {
  if (e instanceof VideoError || (e && e.name === 'AbortError')) return e;
  if (e instanceof RangeError || (e && (e.name === 'QuotaExceededError' || /memory/i.test(e.message)))) {
    return new VideoError('The browser ran out of memory making the video: choose a smaller size, or fewer ' +
                          'frames (a later first tick, an earlier last one, or more ticks a frame).');
  }
  return new VideoError(`The video could not be made: ${e && e.message ? e.message : e}`);
}

const kLengthNames = ['to', 'duration', 'fit'];
const kPaceNames = ['ticksPerFrame', 'rate'];

// Whether a sound sets the video's length: no length is given, nor does
// the page's fit give one.
export function soundSetsLength(settings, program) {
  const set = (name) => settings[name] !== undefined && settings[name] !== null && settings[name] !== '';
  const pageFit = program.pace && program.pace().fit !== null && !kPaceNames.some(set);
  return !kLengthNames.some(set) && !pageFit;
}

// The settings made whole, and the sound's plan (null: no sound). With a
// sound and no length (none given, nor a fit of the page's to take), the
// video lasts as long as the sound does in it, in whole frames, as the
// recorder's does.
async function resolveVideo(program, settings) {
  // Settings that are no object are refused as they are given.
  const whole = settings !== null && typeof settings === 'object' && !Array.isArray(settings);
  const picture = whole ? {...settings} : settings;
  if (whole) for (const name of kSoundNames) delete picture[name];
  const given = whole ? soundSettings(settings, program.music) : null;
  let v = resolveSettings(picture, program);
  if (given === null) return {v, sound: null};
  const sound = await planSound(given, v.format);
  if (soundSetsLength(picture, program)) {
    if (Math.round(sound.inVideo * v.fps) < 1) {
      throw new VideoError(`An audioOffset of ${given.offset} s puts the sound before the first frame: it lasts ` +
                           `${sound.length} s.`);
    }
    v = resolveSettings({...picture, duration: sound.inVideo}, program);
  }
  return {v, sound};
}

// The video, as a Blob; rejects with the message to show when it cannot be
// made, and with an AbortError when `signal` aborts.
export async function saveVideo(program, settings = {}, options = {}) {
  let output = null;
  let encoders = null;
  try {
    // The text and the settings as they are now, the video's own: what the
    // page is given while the video is made is not the video's.
    const source = program.text();
    const text = source === null ? null : source.slice();
    const {v, sound} = await resolveVideo(program, settings);
    const {name, config} = await chooseEncoder(v);
    if (options.signal && options.signal.aborted) throw cancelled();
    const muxer = openMuxer(v, name);
    output = muxer.output;
    const track = sound ? await openSound(output, sound, frameCount(v) / v.fps) : null;
    await output.start();
    const writer = new PacketWriter(muxer.source, v.transparent);
    encoders = openEncoders(config, writer, v.transparent);
    await encodeFrames(program, text, v, encoders, writer, track, options);
    return await finish(encoders, writer, track, output, options.signal);
  } catch (e) {
    if (encoders) closeEncoders(encoders);  // before the file is dropped: no packet comes after
    if (output && output.state !== 'finalized' && output.state !== 'canceled') await output.cancel().catch(() => {});
    throw explained(e);
  } finally {
    if (encoders) closeEncoders(encoders);  // flushed by now, when all went well
  }
}
