// The link that carries the text: the text itself deflated into its
// fragment, the pace and the moment in its query, and its length limit.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const test = require('node:test');
const zlib = require('node:zlib');
const {hasDeflateRaw, pageScripts} = require('./page_scripts.js');

// The page's links at `address`, crawling `text` at `rate` ticks a second
// times `speed`, at tick `tick`, paused or not, the moment asked for or not.
function makeLink(text, {address = 'http://127.0.0.1:8000/site/index.html', rate = 720, speed = '1', moment = false,
                         tick = 0, paused = false} = {}) {
  const page = pageScripts(['limits.js', 'base64.js', 'links.js'], {
    location: new URL(address),
    text,
    rate,
    speedChoice: {value: speed},
    element: (id) => ({'copy-from': {checked: moment}})[id],
    program: {_tolvarenTick: () => tick, _tolvarenPaused: () => (paused ? 1 : 0)},
  });
  return page('makeLink')();
}

const textOf = (link) => zlib.inflateRawSync(Buffer.from(new URL(link).hash.slice('#c='.length), 'base64url'));

test('the link carries the text, the pace and, when asked, the moment', {skip: !hasDeflateRaw() && 'no deflate-raw'},
     async () => {
       const text = new TextEncoder().encode('Row one\r\nrow \0 two\n\xff');
       const cases = [
         // settings, the query the link has
         [{}, ''],
         [{address: 'http://h/site/?captions=a.txt&from=5&pause&rate=120&fill#c=old'}, '?fill='],
         [{rate: 60, speed: '2'}, '?rate=120'],
         [{rate: 360, speed: '2'}, ''],  // 1x, 720 ticks a second
         [{rate: 0, speed: '4'}, '?rate=frame'],
         [{moment: true, tick: 18000}, '?from=18000'],
         [{moment: true, tick: 7, paused: true, rate: 240}, '?rate=240&from=7&pause='],
         [{tick: 7, paused: true}, ''],
       ];
       for (const [settings, query] of cases) {
         const link = new URL(await makeLink(text, settings));
         assert.equal(link.search, query, JSON.stringify(settings));
         assert.deepEqual(Array.from(textOf(link.href)), Array.from(text), JSON.stringify(settings));
       }
       assert.equal(textOf(await makeLink(new Uint8Array(0))).length, 0);
     });

test('a link is at most 32 KB long', {skip: !hasDeflateRaw() && 'no deflate-raw'}, async () => {
  const fits = crypto.randomBytes(20000);  // random bytes do not deflate: about 26,700 characters
  assert.ok((await makeLink(new Uint8Array(fits))).length <= 32 * 1024);
  await assert.rejects(makeLink(new Uint8Array(crypto.randomBytes(25000))), (e) => {
    const [, length] = e.message.match(
      /^A link with this text would be (\d+) characters long, more than the 32 KB \(32768 characters\) a link may have: nothing copied$/) || [];
    assert.ok(Number(length) > 32768, e.message);
    return true;
  });
});

test('no text, no link', async () => {
  await assert.rejects(makeLink(null), {message: 'No caption text to put in a link'});
});
