// A video's sound: a music file put into the video as the recorder puts
// it (its start with frame 0, moved by the offset; a sound longer than
// the video faded out over its last seconds, or cut with a fade of 0),
// Opus in WebM and AAC in MP4. Where the file's own codec is the
// container's and nothing moves or fades it, its packets go in as they
// are. The sound goes to the muxer a little ahead of the frames, so the
// file interleaves them.

import {AudioSample, AudioSampleSource, BlobSource, EncodedAudioPacketSource, EncodedPacketSink, Input, MATROSKA, MP4,
        OGG, QTFF, WEBM, canEncodeAudio} from 'mediabunny';

import {registerAacEncoder} from '@mediabunny/aac-encoder';
import {kCutUnheard, kSoundBitRate, kSoundRate} from 'recorder-limits';

import {VideoError} from './settings.js';

export const kDefaultFade = 1;       // seconds, the recorder's --audio-fade
const kChunkSamples = 4800;          // samples handed to the encoder at a time: 0.1 s
export const kAheadSeconds = 0.5;    // the sound goes this far ahead of the frames
const kCodecs = {webm: 'opus', mp4: 'aac'};
const kCodecNames = {opus: 'Opus', aac: 'AAC'};

function seconds(name, value, low) {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  if (typeof n !== 'number' || !Number.isFinite(n) || (low !== undefined && n < low)) {
    throw new VideoError(`${name} must be a number of seconds${low === 0 ? ' from 0' : ''}, not "${value}".`);
  }
  return n;
}

// The sound settings, apart from the picture's: {file, offset, fade}, or
// null for none. `audio` is true (the page's music, `music()`), a Blob, or
// false or absent.
export function soundSettings(settings, music) {
  const {audio, audioOffset, audioFade} = settings || {};
  if (audio === undefined || audio === null || audio === false) {
    if (audioOffset !== undefined || audioFade !== undefined) {
      throw new VideoError('audioOffset and audioFade place a sound: give audio too (true for the music loaded).');
    }
    return null;
  }
  let file = audio;
  if (audio === true) {
    file = music ? music() : null;
    if (!file) throw new VideoError('There is no music loaded: choose one with Music…, or give audio a file.');
  } else if (!(audio instanceof Blob)) {
    throw new VideoError('audio is true (the music loaded) or a sound file (a Blob), not "' + String(audio) + '".');
  }
  return {
    file,
    offset: audioOffset === undefined ? 0 : seconds('audioOffset', audioOffset),
    fade: audioFade === undefined ? kDefaultFade : seconds('audioFade', audioFade, 0),
  };
}

// The file's sound decoded at the video's rate, in one channel or two
// (more are mixed down). Rejects with what the browser could not do.
async function decode(file) {
  const Offline = typeof OfflineAudioContext === 'function' ? OfflineAudioContext : null;
  if (!Offline) throw new VideoError('This browser has no Web Audio, so it cannot put music in a video.');
  let buffer;
  try {
    buffer = await new Offline(1, 1, kSoundRate).decodeAudioData(await file.arrayBuffer());
  } catch (e) {
    throw new VideoError(`${file.name || 'The music'} is not a sound this browser can decode, so it cannot go ` +
                         'into the video.');
  }
  if (buffer.numberOfChannels <= 2) return buffer;
  // The device's own mixing down, as the browser plays it.
  const mix = new Offline(2, buffer.length, kSoundRate);
  const source = mix.createBufferSource();
  source.buffer = buffer;
  source.connect(mix.destination);
  source.start();
  return mix.startRendering();
}

// The files whose sound may be copied: those that hold AAC or Opus.
const kCopiedFrom = [MP4, QTFF, MATROSKA, WEBM, OGG];

// What the file holds, when it is one of those: its sound's codec and
// track; null otherwise.
async function readTrack(file) {
  try {
    const input = new Input({source: new BlobSource(file), formats: kCopiedFrom});
    const track = await input.getPrimaryAudioTrack();
    return track ? {input, track, codec: track.codec} : null;
  } catch (e) {
    return null;
  }
}

// The sound's length in seconds, from the file itself where the muxer
// reads it, else from decoding it.
async function measure(file, track) {
  if (track) {
    try {
      return {seconds: await track.input.computeDuration([track.track])};
    } catch (e) {
      // decode it instead
    }
  }
  const buffer = await decode(file);
  return {seconds: buffer.duration, buffer};
}

// Where the browser has no AAC encoder, the add-on's: FFmpeg's, in a
// worker of its own (aac-encoder.js beside the page), started only when a
// video needs it.
async function needAac(channels) {
  const options = {numberOfChannels: channels, sampleRate: kSoundRate, bitrate: kSoundBitRate};
  if (await canEncodeAudio('aac', options)) return;
  registerAacEncoder();
  if (!(await canEncodeAudio('aac', options))) {
    throw new VideoError('This browser cannot encode AAC, so it cannot make an MP4 with music: choose WebM.');
  }
}

// Plans the sound of a video: the file read (its track, where it is one
// the muxer reads), its length known, and its seconds in the video (its
// length plus the offset).
export async function planSound(sound, format) {
  const track = await readTrack(sound.file);
  const {seconds: length, buffer} = await measure(sound.file, track);
  return {...sound, format, track, length, buffer, inVideo: length + sound.offset};
}

// Opens the video's sound track in `output`, for a video of `videoSeconds`:
// copied where it may be, encoded otherwise. Gives {upTo(seconds),
// finish(), copied, codec}.
export async function openSound(output, plan, videoSeconds) {
  const codec = kCodecs[plan.format];
  const outlasts = plan.offset + plan.length > videoSeconds + kCutUnheard;
  const copies = plan.track && plan.track.codec === codec && plan.offset === 0 && (!outlasts || plan.fade === 0);
  return copies ? copySound(output, plan, codec, videoSeconds) : encodeSound(output, plan, codec, videoSeconds, outlasts);
}

async function copySound(output, plan, codec, videoSeconds) {
  const source = new EncodedAudioPacketSource(codec);
  output.addAudioTrack(source);
  const decoderConfig = await plan.track.track.getDecoderConfig();
  const packets = new EncodedPacketSink(plan.track.track).packets();
  let next = (await packets.next()).value;
  let first = true;
  const upTo = async (time) => {
    // Packets from the video's end on are cut.
    while (next && next.timestamp < Math.min(time, videoSeconds)) {
      await source.add(next, first ? {decoderConfig} : undefined);
      first = false;
      next = (await packets.next()).value;
    }
  };
  return {upTo, finish: () => upTo(Infinity), copied: true, codec: kCodecNames[codec]};
}

async function encodeSound(output, plan, codec, videoSeconds, outlasts) {
  const buffer = plan.buffer || await decode(plan.file);
  const channels = buffer.numberOfChannels;
  if (codec === 'aac') await needAac(channels);
  const source = new AudioSampleSource({codec, bitrate: kSoundBitRate});
  output.addAudioTrack(source);
  // Sample i of the video's sound is the music's sample i - shift.
  const shift = Math.round(plan.offset * kSoundRate);
  const videoSamples = Math.round(videoSeconds * kSoundRate);
  const end = Math.min(videoSamples, shift + buffer.length);
  const fadeSamples = outlasts ? Math.round(plan.fade * kSoundRate) : 0;
  const music = Array.from({length: channels}, (_, c) => buffer.getChannelData(c));
  let done = 0;
  const upTo = async (time) => {
    const until = Math.min(end, Math.round(time * kSoundRate));
    while (done < until) {
      const n = Math.min(kChunkSamples, until - done);
      const data = new Float32Array(n * channels);  // planar: each channel's n samples in turn
      for (let c = 0; c < channels; ++c) {
        const plane = data.subarray(c * n, (c + 1) * n);
        for (let j = 0; j < n; ++j) {
          const at = done + j - shift;
          let v = at >= 0 && at < buffer.length ? music[c][at] : 0;
          if (fadeSamples > 0) v *= Math.min(1, Math.max(0, (videoSamples - done - j) / fadeSamples));
          plane[j] = v;
        }
      }
      const sample = new AudioSample({data, format: 'f32-planar', numberOfChannels: channels, sampleRate: kSoundRate,
                                      timestamp: done / kSoundRate});
      await source.add(sample);
      sample.close();
      done += n;
    }
  };
  return {upTo, finish: () => upTo(Infinity), copied: false, codec: kCodecNames[codec]};
}

