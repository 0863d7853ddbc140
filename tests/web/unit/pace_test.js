// The page's and Save video's pace arithmetic (src/web/page/pace.js): the
// ticks and parts of the recorder's frames, times as m:ss, and 1x the
// recorder's own pace.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const {pageScripts} = require('./page_scripts.js');
const {framesUpTo, paceOf, parseTickOrTime, parseTime, partAtFrame, ticksASecond, ticksAtFrame} =
  require('../../../src/web/page/pace.js');

test('1x is the recorder\'s default pace, its ticks a frame times its frames a second', () => {
  const header = fs.readFileSync(path.join(__dirname, '../../../src/record/options.h'), 'utf8');
  const constant = (name) => Number(new RegExp(`constexpr (?:int|long) ${name} = ([0-9]+);`).exec(header)[1]);
  assert.match(header, /constexpr long kDefaultRate = kDefaultTicksPerFrame \* kDefaultFps;/);
  const page = pageScripts(['limits.js']);
  assert.equal(page('kDefaultRate'), constant('kDefaultTicksPerFrame') * constant('kDefaultFps'));
});

// Frame k at tick from + k * t / f, whole ticks and the part beyond, held
// to exact integer arithmetic (BigInt) over paces of whole ticks a frame,
// rates that are not, and fits of a span over frames - 1 steps, up to a
// day of frames at 240 a second.
test('frame k shows the whole ticks of k * ticksPerFrame / paceFrames, and the part beyond', () => {
  const paces = [
    ['12 a frame', paceOf(720, 60), 100],
    ['720 a second at 25 fps: 28.8 a frame', paceOf(720, 25), 100],
    ['a fit of the sample\'s 27013 ticks in 30 s at 60 fps', paceOf(27013, 1799), 1800],
    ['the most ticks a frame, a day at 240 fps', paceOf(1000000, 1), 86400 * 240],
    ['a fit of a cycle over a day at 240 fps', paceOf(18796069, 86400 * 240 - 1), 86400 * 240],
    ['240 million a second at 7 fps', paceOf(240000000, 7), 86400 * 7],
  ];
  for (const [what, p, frames] of paces) {
    const [t, f] = [BigInt(p.ticksPerFrame), BigInt(p.paceFrames)];
    assert.equal(greatest(t, f), 1n, `${what}: in its lowest terms`);
    for (const k of [0, 1, 2, 3, 7, 24, 25, 59, 1234, frames - 2, frames - 1]) {
      if (k < 0 || k >= frames) continue;
      const whole = BigInt(k) * t / f;
      assert.equal(ticksAtFrame(p, k), Number(whole), `${what}: frame ${k}`);
      assert.equal(partAtFrame(p, k), Number(BigInt(k) * t - whole * f) / Number(f), `${what}: frame ${k}'s part`);
      assert.ok(partAtFrame(p, k) >= 0 && partAtFrame(p, k) < 1);
    }
  }
  // A fit lands its last frame on the span's end exactly, with no part.
  const fit = paceOf(27013, 1799);
  assert.deepEqual([ticksAtFrame(fit, 1799), partAtFrame(fit, 1799)], [27013, 0]);
  assert.equal(Number(ticksASecond(fit, 60).toPrecision(6)), 900.934);  // the recorder's summary says so
  assert.equal(ticksASecond(paceOf(720, 25), 25), 720);
});

function greatest(a, b) {
  return b === 0n ? a : greatest(b, a % b);
}

// As the recorder counts them: every frame whose tick, parts and all, is at
// most the last.
test('frames up to a last tick are the recorder\'s: every frame whose tick is at most it', () => {
  const cases = [  // pace, from, to, frames
    [paceOf(12, 1), 0, 7188, 600],
    [paceOf(12, 1), 0, 7187, 599],
    [paceOf(720, 25), 100, 100, 1],
    [paceOf(720, 25), 0, 28, 1],     // frame 1 at 28.8 is past tick 28
    [paceOf(720, 25), 0, 29, 2],
    [paceOf(720, 25), 0, 720, 26],   // one second: 25 frames and the next second's first
  ];
  for (const [p, from, to, frames] of cases) {
    assert.equal(framesUpTo(p, from, to), frames, `${p.ticksPerFrame}/${p.paceFrames} from ${from} to ${to}`);
    const span = (to - from) * p.paceFrames;
    assert.ok((frames - 1) * p.ticksPerFrame <= span && frames * p.ticksPerFrame > span);
  }
});

test('times are m:ss, h:mm:ss or seconds; a plain whole number is ticks where a tick may be', () => {
  const times = {'90': 90, '2.5': 2.5, '.5': 0.5, '1:30': 90, '0:05': 5, '1:02:03': 3723, '10 s': 10, '2.5s': 2.5,
                 ' 1:30.5 ': 90.5, '59:59': 3599};
  for (const [text, seconds] of Object.entries(times)) assert.equal(parseTime(text), seconds, text);
  for (const text of ['', ' ', '.', 's', '-5', '+5', '1e3', '1:60', '1:60:00', '1:', ':30', '1::30', '1:2:3:4',
                      '1,5', '0x10', 'ten', '5 m']) {
    assert.equal(parseTime(text), null, JSON.stringify(text));
  }
  const given = {'18000': {ticks: 18000}, ' 7 ': {ticks: 7}, '0': {ticks: 0}, '0:25': {seconds: 25},
                 '25 s': {seconds: 25}, '12.5': {seconds: 12.5}, 'soon': null, '-1': null, '99999999999999999': null};
  for (const [text, want] of Object.entries(given)) assert.deepEqual(parseTickOrTime(text), want, text);
  for (const [value, want] of [[18000, {ticks: 18000}], [-1, null], [2.5, null], [NaN, null]]) {
    assert.deepEqual(parseTickOrTime(value), want, String(value));
  }
});
