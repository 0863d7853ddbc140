// The program's start from the page's address: ?from, ?rate (within the
// page's limits), ?pause, reduced motion and ?overlay, as its arguments.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const {pageScripts} = require('./page_scripts.js');

// The arguments, the pace and the notes for the query `query`.
function start(query, {reducedMotion = false} = {}) {
  const params = new URLSearchParams(query);
  // No WebGL here: the page's start is refused, and no program is made.
  const page = pageScripts(['limits.js', 'program.js'], {
    params,
    overlay: params.has('overlay'),
    rate: 720,  // the page's state.js starts it at 1x
    matchMedia: (query) => ({matches: reducedMotion && query === '(prefers-reduced-motion: reduce)'}),
  });
  page('started').catch(() => {});
  const notes = [];
  const args = page('startArguments')(notes);
  return {args: Array.from(args), rate: page('rate'), notes: Array.from(notes)};
}

const rateNote = (given) => `?rate=${given} is not a rate from 1 to 72000 ticks a second, nor "frame": 720 ticks a second.`;

test('?rate takes 1 to 72000 ticks a second, a hundred times 1x, or "frame"', () => {
  for (const [given, rate] of [['1', 1], ['72000', 72000], ['2.5', 2.5], ['60', 60], ['frame', 0]]) {
    assert.deepEqual(start(`rate=${given}`), {args: [`--rate=${rate}`], rate, notes: []}, given);
  }
  for (const given of ['0', '0.5', '72000.5', '72001', '1e3', '-5', '+5', ' 5', '5.', 'Frame', '']) {
    assert.deepEqual(start(`rate=${encodeURIComponent(given)}`), {args: ['--rate=720'], rate: 720, notes: [rateNote(given)]},
                     JSON.stringify(given));
  }
  assert.deepEqual(start(''), {args: ['--rate=720'], rate: 720, notes: []});
});

test('?from is a whole number of ticks', () => {
  assert.deepEqual(start('from=18000').args, ['--from=18000', '--rate=720']);
  assert.deepEqual(start('from=0').args, ['--from=0', '--rate=720']);
  for (const given of ['-1', '1.5', 'x', '']) {
    assert.deepEqual(start(`from=${given}`), {args: ['--rate=720'], rate: 720,
                                               notes: [`?from=${given} is not a whole number of ticks: starting from tick 0.`]});
  }
});

test('paused when asked, or when the system asks for reduced motion (not in an overlay)', () => {
  assert.deepEqual(start('pause').args, ['--rate=720', '--pause']);
  assert.deepEqual(start('pause', {reducedMotion: true}).notes, []);
  assert.deepEqual(start('', {reducedMotion: true}), {args: ['--rate=720', '--pause'], rate: 720, notes: [
    'Paused, as your system asks for reduced motion: press Play to start the crawl.']});
  assert.deepEqual(start('overlay', {reducedMotion: true}), {args: ['--rate=720', '--overlay'], rate: 720, notes: []});
});
