// The page's base64: the program's WebAssembly as text, and a link's text
// as base64url without padding.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const {pageScripts} = require('./page_scripts.js');

const page = pageScripts(['base64.js']);
const fromBase64 = page('fromBase64');
const base64url = page('base64url');
const fromBase64url = page('fromBase64url');

// Every byte value, the three lengths of a last group, and more bytes
// than one piece of base64url's (0x8000).
const inputs = [[], [0], [0, 255], [1, 2, 3], Array.from({length: 256}, (_, k) => k),
                Array.from({length: 0x8000 * 2 + 7}, (_, k) => (k * 131) & 0xff)].map((a) => Uint8Array.from(a));

test('base64url is what node writes, and reads back', () => {
  for (const bytes of inputs) {
    const code = base64url(bytes);
    assert.equal(code, Buffer.from(bytes).toString('base64url'), `${bytes.length} bytes`);
    assert.deepEqual(Array.from(fromBase64url(code)), Array.from(bytes), `${bytes.length} bytes`);
  }
});

test('base64 with padding reads as node writes it', () => {
  for (const bytes of inputs) {
    assert.deepEqual(Array.from(fromBase64(Buffer.from(bytes).toString('base64'))), Array.from(bytes));
  }
});

test('base64url refuses what no base64url writer makes', () => {
  for (const code of ['AB+/', 'AB/C', 'ABC=', 'AB C', 'A', 'ABCDE', 'AAAA\n']) {
    assert.throws(() => fromBase64url(code), {name: 'SyntaxError'}, JSON.stringify(code));
  }
});
