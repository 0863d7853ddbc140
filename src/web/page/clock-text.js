// A time as the page and Save video write it: whole seconds, rounded half
// up, as m:ss below an hour and h:mm:ss from an hour on; "-:--" for no time
// (not a number, infinite or negative). The recorder writes its times the
// same way (clockText in src/record/progress.cpp); one table of cases,
// tests/support/clock_text_cases.txt, holds the two to it.
//
// A classic script in the page (clockText is then one of its names), and a
// CommonJS module for Save video's bundle and for node.
'use strict';

function clockText(seconds) {
  if (!Number.isFinite(seconds) || seconds < 0) return '-:--';
  const s = Math.round(seconds);
  const ss = String(s % 60).padStart(2, '0');
  if (s < 3600) return `${Math.floor(s / 60)}:${ss}`;
  return `${Math.floor(s / 3600)}:${String(Math.floor(s / 60) % 60).padStart(2, '0')}:${ss}`;
}

if (typeof module === 'object') module.exports = {clockText};
