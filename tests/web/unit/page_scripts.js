// The page's classic scripts (src/web/page/) run under node, as the page
// runs them: in order, in one global scope, here a context of their own
// that holds node's web APIs and what a test gives in place of the
// browser's (location, fetch, elements).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const folder = path.join(__dirname, '../../../src/web/page');

// Runs `scripts` in a fresh context with `globals`; returns a function that
// evaluates an expression there (a name of the scripts', say).
function pageScripts(scripts, globals = {}) {
  const context = vm.createContext({
    atob, btoa, Blob, Response, URL, URLSearchParams, TextEncoder, TextDecoder, ReadableStream,
    CompressionStream: globalThis.CompressionStream, DecompressionStream: globalThis.DecompressionStream,
    ...globals,
  });
  for (const name of scripts) {
    vm.runInContext(fs.readFileSync(path.join(folder, name), 'utf8'), context, {filename: name});
  }
  return (expression) => vm.runInContext(expression, context);
}

// Whether this node compresses deflate-raw, as every engine the page
// supports does (node from 21.2 and 20.12).
function hasDeflateRaw() {
  try {
    new CompressionStream('deflate-raw');
    new DecompressionStream('deflate-raw');
    return true;
  } catch (e) {
    return false;
  }
}

// A stream of the given pieces, and whether it was cancelled.
function piecesStream(pieces) {
  const state = {cancelled: false, stream: null};
  let next = 0;
  state.stream = new ReadableStream({
    pull(controller) {
      if (next < pieces.length) controller.enqueue(pieces[next++]);
      else controller.close();
    },
    cancel() { state.cancelled = true; },
  });
  return state;
}

module.exports = {pageScripts, hasDeflateRaw, piecesStream};
