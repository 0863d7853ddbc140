// The rows the program makes of a line of the text box: its letters in
// composed form (NFC), 79 a row, as the program's loader counts them
// (tests/web/unit/rows_test.js holds the two equal over one table of lines).
'use strict';

const kRowLetters = 79;  // letters a row holds

// The letters of `line`, one a code point after composition.
function lettersOf(line) {
  return Array.from(line.normalize('NFC'));
}

// How many letters each row of `line` holds: a full row ends at its 79th
// letter, and whatever follows starts the next, an empty one at the end too.
function rowLengths(line) {
  const n = lettersOf(line).length;
  const rows = new Array(Math.floor(n / kRowLetters)).fill(kRowLetters);
  rows.push(n % kRowLetters);
  return rows;
}

// The lines of `text` that go on in a next row: each line's number from 1
// and the letters that begin its second row.
function cutLines(text) {
  const cuts = [];
  text.split('\n').forEach((line, k) => {
    const letters = lettersOf(line);
    if (letters.length > kRowLetters) cuts.push({line: k + 1, rest: letters.slice(kRowLetters).join('')});
  });
  return cuts;
}

// `text` with every line too long for a row broken at its last space that
// leaves the row short of full (a full row and then a line end would make
// an empty row): the space becomes the line end. A stretch with no such
// space is left to go on in the next row as it would. In composed form.
function wrapAtSpaces(text) {
  return text.split('\n').map((line) => {
    const letters = lettersOf(line);
    let out = '';
    let start = 0;
    while (letters.length - start >= kRowLetters) {
      const space = letters.lastIndexOf(' ', start + kRowLetters - 1);
      if (space > start) {
        out += letters.slice(start, space).join('') + '\n';
        start = space + 1;
      } else {
        out += letters.slice(start, start + kRowLetters).join('');
        start += kRowLetters;
      }
    }
    return out + letters.slice(start).join('');
  }).join('\n');
}

if (typeof module !== 'undefined') module.exports = {kRowLetters, lettersOf, rowLengths, cutLines, wrapAtSpaces};
