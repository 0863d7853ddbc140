// Bytes as base64 text and back: the program's WebAssembly comes to the
// page so, and a link carries its text as base64url.
'use strict';

function fromBase64(text) {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

function base64url(bytes) {
  let binary = '';
  for (let k = 0; k < bytes.length; k += 0x8000) binary += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(code) {
  if (!/^[A-Za-z0-9_-]*$/.test(code) || code.length % 4 === 1) throw new SyntaxError('not base64url');
  return fromBase64(code.replace(/-/g, '+').replace(/_/g, '/'));
}
