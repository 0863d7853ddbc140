// A pace and the ticks it gives, as the recorder reckons them: frame k of a
// video shows tick from + k * ticksPerFrame / paceFrames, its whole ticks,
// and the part of the way to the next tick the rest is (the recorder's
// frameTick and frameTickPart, src/record/schedule.cpp); the ticks a
// second that fit a span into a length; and times written as m:ss or in
// seconds. Plain arithmetic on whole numbers, exact while they stay below
// 2^53 (a day of video at 240 frames a second and a million ticks a frame
// is 2 * 10^13).
//
// A classic script in the page (its names are then the page's), and a
// CommonJS module for Save video's bundle and for node.
'use strict';

function greatestCommonDivisor(a, b) {
  while (b !== 0) [a, b] = [b, a % b];
  return a;
}

// `ticks` ticks every `frames` frames, in its lowest terms.
function paceOf(ticks, frames) {
  const common = greatestCommonDivisor(ticks, frames);
  return {ticksPerFrame: ticks / common, paceFrames: frames / common};
}

// The whole ticks frame k lies past `from` at pace `p`.
function ticksAtFrame(p, k) {
  const ticks = k * p.ticksPerFrame;
  return (ticks - ticks % p.paceFrames) / p.paceFrames;
}

// How far frame k lies past its whole tick towards the next, [0, 1).
function partAtFrame(p, k) {
  return (k * p.ticksPerFrame % p.paceFrames) / p.paceFrames;
}

// Frames from tick `from` whose tick is at most `to`.
function framesUpTo(p, from, to) {
  const frames = (to - from) * p.paceFrames;
  return (frames - frames % p.ticksPerFrame) / p.ticksPerFrame + 1;
}

function ticksASecond(p, fps) {
  return p.ticksPerFrame * fps / p.paceFrames;
}

// Seconds written as a time: "90", "2.5", "1:30", "1:02:03", "2.5 s",
// "1:30.5". Null for anything else (a sign, an exponent, "1:60").
function parseTime(text) {
  const match = /^\s*(?:(?:([0-9]+):)?([0-9]+):)?([0-9]*\.?[0-9]*)\s*s?\s*$/.exec(String(text));
  if (!match || !/[0-9]/.test(match[3])) return null;
  const [hours, minutes, seconds] = [match[1], match[2], match[3]].map((part) => Number(part || 0));
  if (match[2] !== undefined && seconds >= 60) return null;
  if (match[1] !== undefined && minutes >= 60) return null;
  return hours * 3600 + minutes * 60 + seconds;
}

// A tick or a time: a plain whole number is ticks ({ticks}); m:ss, or a
// number with a decimal point or "s" after it, is seconds ({seconds}).
// Null for anything else.
function parseTickOrTime(value) {
  if (typeof value === 'number') return Number.isSafeInteger(value) && value >= 0 ? {ticks: value} : null;
  const text = String(value).trim();
  if (/^[0-9]+$/.test(text)) {
    const ticks = Number(text);
    return Number.isSafeInteger(ticks) ? {ticks} : null;
  }
  const seconds = parseTime(text);
  return seconds === null ? null : {seconds};
}

if (typeof module === 'object') {
  module.exports = {paceOf, ticksAtFrame, partAtFrame, framesUpTo, ticksASecond, parseTime, parseTickOrTime};
}
