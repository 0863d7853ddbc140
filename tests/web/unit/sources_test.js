// Where the page's caption bytes come from: a stream read whole, a web
// address, a link's text and the address's own text, each held to the
// page's limit.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const zlib = require('node:zlib');
const {hasDeflateRaw, pageScripts, piecesStream} = require('./page_scripts.js');

const kMiB = 1024 * 1024;
const served = 'http://127.0.0.1:8000/site/index.html';
const onDisk = 'file:///home/me/site/index.html';

// The page's sources at `address`, fetching with `fetch`; `calls` holds
// what was fetched.
function sources(address, fetch = async () => { throw new TypeError('no network here'); }, extra = {}) {
  const calls = [];
  const location = new URL(address);
  const page = pageScripts(['limits.js', 'base64.js', 'sources.js'], {
    location,
    params: location.searchParams,
    sampleText: 'the sample',
    fetch: (url, options) => { calls.push({url: String(url), options: {...options}}); return fetch(url, options); },
    ...extra,
  });
  return {page, calls};
}

// A response as fetch gives it.
function response(body, {status = 200, statusText = 'OK', url = '', headers = {}} = {}) {
  const stream = piecesStream([new TextEncoder().encode(body)]);
  return {ok: status >= 200 && status < 300, status, statusText, url, headers: new Headers(headers), body: stream.stream};
}

test('a stream is read whole, up to 16 MiB and not a byte more', async () => {
  const {page} = sources(served);
  assert.equal(page('kMaxFileBytes'), 16 * kMiB, 'the limit the messages name');
  const readAll = page('readAll');
  const pieces = piecesStream([Uint8Array.of(1, 2), Uint8Array.of(), Uint8Array.of(3)]);
  assert.deepEqual(Array.from(await readAll(pieces.stream, 'x')), [1, 2, 3]);

  const whole = piecesStream([new Uint8Array(8 * kMiB), new Uint8Array(8 * kMiB)]);
  assert.equal((await readAll(whole.stream, 'x')).length, 16 * kMiB);

  const over = piecesStream([new Uint8Array(8 * kMiB), new Uint8Array(8 * kMiB), Uint8Array.of(0), Uint8Array.of(0)]);
  await assert.rejects(readAll(over.stream, 'big.txt'),
                       {name: 'RangeError', message: 'big.txt is larger than 16 MiB, more than the page takes'});
  assert.ok(over.cancelled, 'the rest of the stream is not read');
});

test('a web address gives its bytes, or a note and none', async () => {
  const ok = async (url) => response('caption bytes', {url: String(url)});
  const cases = [
    // page, address, what fetch does, the note
    [served, 'ftp://example.test/c.txt', ok, 'ftp://example.test/c.txt: only http and https addresses are read.'],
    [served, 'file:///home/me/c.txt', ok, 'file:///home/me/c.txt: only http and https addresses are read.'],
    [served, 'http://[::1/c.txt', ok, 'http://[::1/c.txt is not a web address.'],
    [served, 'c.txt', async () => { throw new TypeError('Failed to fetch'); },
     'http://127.0.0.1:8000/site/c.txt could not be fetched: Failed to fetch'],
    [onDisk, 'c.txt', async () => { throw new TypeError('Failed to fetch'); },
     'A file beside the page cannot be read from the disk: open it, drop it here or paste its text.'],
    [served, 'c.txt', async (url) => response('', {status: 404, statusText: 'Not Found', url: String(url)}),
     'http://127.0.0.1:8000/site/c.txt: 404 Not Found'],
    [served, 'folder', async () => response('<html>', {url: 'http://127.0.0.1:8000/site/folder/'}),
     'http://127.0.0.1:8000/site/folder/ is a folder, not a file.'],
  ];
  for (const [at, address, fetch, note] of cases) {
    const {page, calls} = sources(at, fetch);
    const notes = [];
    assert.equal(await page('fetchCaptions')(address, notes), null, address);
    assert.deepEqual(notes, [note], address);
    if (/only http|not a web address/.test(note)) assert.deepEqual(calls, [], `${address} is not fetched`);
  }

  const {page, calls} = sources(served, ok);
  const notes = [];
  const bytes = await page('fetchCaptions')('../other/c.txt', notes);
  assert.equal(new TextDecoder().decode(bytes), 'caption bytes');
  assert.deepEqual(notes, []);
  assert.deepEqual(calls, [{url: 'http://127.0.0.1:8000/other/c.txt', options: {credentials: 'same-origin'}}]);

  // Opened from the disk, a file beside the page is asked for.
  const disk = sources(onDisk, ok);
  assert.equal(new TextDecoder().decode(await disk.page('fetchCaptions')('c.txt', [])), 'caption bytes');
});

test('a file said to be over 16 MiB is refused before a byte is read', async () => {
  let read = false;
  const stream = new ReadableStream({pull(c) { read = true; c.close(); }}, {highWaterMark: 0});
  const big = async (url) => ({ok: true, status: 200, statusText: 'OK', url: String(url),
                               headers: new Headers({'Content-Length': String(16 * kMiB + 1)}), body: stream});
  const {page} = sources(served, big);
  await assert.rejects(page('fetchCaptions')('big.txt', []), {
    name: 'RangeError', message: 'http://127.0.0.1:8000/site/big.txt is larger than 16 MiB, more than the page takes'});
  assert.equal(read, false);
});

const deflateRaw = {skip: !hasDeflateRaw() && 'this node has no deflate-raw streams'};
const fragment = (bytes) => '#c=' + zlib.deflateRawSync(bytes).toString('base64url');

test("a link's text is its fragment inflated, up to 16 MiB", deflateRaw, async () => {
  const {page} = sources(served);
  const bytes = Uint8Array.from({length: 3000}, (_, k) => (k * 7) & 0xff);
  assert.deepEqual(Array.from(await page('fragmentCaptions')(fragment(bytes))), Array.from(bytes));
  assert.equal((await page('fragmentCaptions')(fragment(new Uint8Array(0)))).length, 0);

  const damaged = 'The text in this link cannot be read: the link is damaged or cut short';
  const whole = fragment(bytes);
  for (const code of [whole.slice(0, whole.length - 6), '#c=not*base64', '#c=' + Buffer.from('plain').toString('base64url')]) {
    await assert.rejects(page('fragmentCaptions')(code), {message: damaged}, code);
  }
  await assert.rejects(page('fragmentCaptions')(fragment(new Uint8Array(16 * kMiB + 1))),
                       {name: 'RangeError', message: 'The text of this link is larger than 16 MiB, more than the page takes'});
});

test("the address's own text: its link, its ?captions= file, or captions.txt beside it", deflateRaw, async () => {
  const files = async (url) => response(`the file ${new URL(url).pathname}`, {url: String(url)});
  const text = async (at, fetch) => {
    const {page} = sources(at, fetch);
    const notes = [];
    const bytes = await page('addressCaptions')(notes);
    return [bytes === null ? null : new TextDecoder().decode(bytes), notes];
  };
  assert.deepEqual(await text(served + fragment(new TextEncoder().encode('linked')), files), ['linked', []]);
  assert.deepEqual(await text(served + '?captions=mine.txt', files), ['the file /site/mine.txt', []]);
  assert.deepEqual(await text(served, files), ['the file /site/captions.txt', []]);
  // Opened from the disk, where the browser does not read the file beside it.
  assert.deepEqual(await text(onDisk), ['the sample', [
    'A file beside the page cannot be read from the disk: showing the sample text.']]);
});
