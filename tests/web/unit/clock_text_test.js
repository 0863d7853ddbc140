// The page's time text against the table the recorder's is held to.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const {clockText} = require('../../../src/web/page/clock-text.js');

const table = path.join(__dirname, '../../support/clock_text_cases.txt');

test('times are written as the recorder writes them', () => {
  const cases = fs.readFileSync(table, 'latin1').split('\n').filter((line) => line !== '' && !line.startsWith('#'));
  assert.ok(cases.length > 0, `no case in ${table}`);
  for (const line of cases) {
    const [seconds, text] = line.split(' ');
    assert.equal(clockText(Number(seconds)), text, `seconds ${seconds}`);
  }
});
