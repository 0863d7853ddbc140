// Where the caption bytes come from: a stream read whole, a web address,
// the text a link carries, the address's own text, a file opened or
// dropped. Each refuses more than the page takes.
'use strict';

// Reads a stream whole, refusing one over the limit.
async function readAll(stream, what) {
  const reader = stream.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    size += value.length;
    if (size > kMaxFileBytes) {
      reader.cancel().catch(() => {});
      throw new RangeError(`${what} is larger than 16 MiB, more than the page takes`);
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) { bytes.set(part, at); at += part.length; }
  return bytes;
}

const fromDisk = location.protocol === 'file:';
const diskNote = 'A file beside the page cannot be read from the disk: open it, drop it here or paste its text.';

// The last part of a URL's path, as the warnings name the file.
function fileNameOf(url) {
  const last = url.pathname.split('/').pop();
  try {
    return decodeURIComponent(last) || kCaptionFile;
  } catch (e) {
    return last;
  }
}

// The caption file from a URL, or null when it cannot be had (missing,
// refused, a network error, a folder), as a file that cannot be opened.
async function fetchCaptions(address, notes, source = {}) {
  let url;
  try {
    url = new URL(address, location.href);
  } catch (e) {
    notes.push(`${address} is not a web address.`);
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:' && !(fromDisk && url.protocol === 'file:')) {
    notes.push(`${address}: only http and https addresses are read.`);
    return null;
  }
  let response;
  try {
    response = await fetch(url, {credentials: 'same-origin'});
  } catch (e) {
    notes.push(url.protocol === 'file:' ? diskNote : `${url.href} could not be fetched: ${e.message}`);
    return null;
  }
  if (!response.ok && url.protocol !== 'file:') {
    notes.push(`${url.href}: ${response.status} ${response.statusText}`.trim());
    return null;
  }
  if (new URL(response.url || url.href).pathname.endsWith('/')) {
    notes.push(`${response.url} is a folder, not a file.`);
    return null;
  }
  source.name = fileNameOf(url);
  const length = Number(response.headers.get('Content-Length'));
  if (length > kMaxFileBytes) throw new RangeError(`${url.href} is larger than 16 MiB, more than the page takes`);
  return readAll(response.body, url.href);
}

// The caption bytes a #c= fragment carries.
async function fragmentCaptions(fragment) {
  if (typeof DecompressionStream !== 'function') {
    throw new Error('This browser cannot read the text a link carries (it has no DecompressionStream)');
  }
  let stream;
  try {
    const packed = fromBase64url(fragment.slice(kFragment.length));
    stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return await readAll(stream, 'The text of this link');
  } catch (e) {
    if (e instanceof RangeError) throw e;
    throw new Error('The text in this link cannot be read: the link is damaged or cut short');
  }
}

// The text the address names: the fragment's, the ?captions= file's, or
// captions.txt beside the page (on the disk, where it cannot be read, the
// sample built into the page).
function addressCaptions(notes, source) {
  if (location.hash.startsWith(kFragment)) return fragmentCaptions(location.hash);
  const address = params.get('captions');
  if (address !== null) return fetchCaptions(address, notes, source);
  return fetchCaptions(kCaptionFile, []).then((bytes) => {
    if (bytes !== null || !fromDisk) return bytes;
    notes.push(diskNote.replace(/:.*/, ': showing the sample text.'));
    return new TextEncoder().encode(sampleText);
  });
}

function openFile(file) {
  // A refused file leaves whatever is loading or crawling as it is.
  if (file.size > kMaxFileBytes) {
    note(`${file.name} is larger than 16 MiB, more than the page takes: not opened.`);
    return;
  }
  request(async (notes, source) => {
    source.name = file.name;
    const bytes = new Uint8Array(await file.arrayBuffer().catch((e) => {
      throw new Error(`${file.name} could not be read: ${e.message}`);
    }));
    forgetLink();
    return bytes;
  });
}
