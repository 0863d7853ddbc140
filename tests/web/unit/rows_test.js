// The rows of the page's text box against the table the program's loader
// is held to, and the box's wrap at spaces.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const {kRowLetters, rowLengths, cutLines, wrapAtSpaces} = require('../../../src/web/page/rows.js');

const table = path.join(__dirname, '../../support/row_cases.txt');
const unescape = (text) => text.replace(/\\u\{([0-9A-Fa-f]+)\}/g, (m, hex) => String.fromCodePoint(parseInt(hex, 16)));

test('a line is cut into rows as the loader cuts it', () => {
  const cases = fs.readFileSync(table, 'utf8').split('\n').filter((line) => line !== '' && !line.startsWith('#'));
  assert.ok(cases.length > 0, `no case in ${table}`);
  for (const line of cases) {
    const [rows, text] = line.split('\t');
    assert.equal(rowLengths(unescape(text)).join(','), rows, line.slice(0, 60));
  }
});

test('the box names the lines that go on in a next row and where', () => {
  const long = 'a'.repeat(79) + 'rest of it';
  assert.deepEqual(cutLines(`short\n${long}\n${'e\u0301'.repeat(79)}\n${'x'.repeat(79)}`),
                   [{line: 2, rest: 'rest of it'}]);
  assert.deepEqual(cutLines('\u00e9'.repeat(80)), [{line: 1, rest: '\u00e9'}]);
});

// Every row of a wrapped line is short of full where a space allowed it,
// and the words are those of the line, in order.
test('wrap at spaces breaks each long line at its last space short of a full row', () => {
  const words = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore';
  const cases = [
    [words, ['Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor', 'incididunt ut labore']],
    ['short line', ['short line']],
    // A space as the 79th letter leaves 78 in the row; as the 80th it would
    // leave a full row, and a line end after it an empty one: the one before is taken.
    ['a'.repeat(70) + ' ' + 'b'.repeat(7) + ' ' + 'c', ['a'.repeat(70) + ' ' + 'b'.repeat(7), 'c']],
    ['a'.repeat(70) + ' ' + 'b'.repeat(8) + ' c', ['a'.repeat(70), 'b'.repeat(8) + ' c']],
    // No space to break at: it goes on in the next row as before.
    ['x'.repeat(100), ['x'.repeat(100)]],
    // Letters counted composed: 78 decomposed letters and a space fit, as 78 letters.
    ['e\u0301'.repeat(70) + ' ' + 'end', ['\u00e9'.repeat(70) + ' end']],
    ['\u017e'.repeat(60) + ' ' + '\u0161'.repeat(30), ['\u017e'.repeat(60), '\u0161'.repeat(30)]],
  ];
  for (const [text, lines] of cases) {
    const wrapped = wrapAtSpaces(text);
    assert.deepEqual(wrapped.split('\n'), lines, text.slice(0, 40));
    for (const line of wrapped.split('\n')) {
      if (line.includes(' ')) assert.ok(rowLengths(line).length === 1 && rowLengths(line)[0] < kRowLetters, line);
    }
  }
  assert.equal(wrapAtSpaces(`${words}\n\n${words}`), wrapAtSpaces(words) + '\n\n' + wrapAtSpaces(words));
});
