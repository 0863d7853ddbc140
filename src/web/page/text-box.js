// The text box: the bytes shown as text, and an edit crawled once the
// typing pauses.
'use strict';

// The box shows the bytes as UTF-8 text. Bytes it cannot show as they are
// (not UTF-8, or a NUL, SUB or CR, which a text box keeps apart or drops)
// still crawl as they are, and the box says so until it is edited.
function fillBox(bytes) {
  let shown;
  let exact = true;
  try {
    shown = new TextDecoder('utf-8', {fatal: true, ignoreBOM: true}).decode(bytes);
    exact = !/[\0\x1a\r]/.test(shown);
  } catch (e) {
    shown = new TextDecoder('utf-8', {ignoreBOM: true}).decode(bytes);
    exact = false;
  }
  box.value = shown;
  boxNote.hidden = exact;
  boxNote.textContent = exact ? '' :
    'This text holds bytes that are not plain UTF-8 text (such as NUL, SUB, CR or bytes of another encoding): ' +
    'the crawl shows them as they are, the box only approximately. Editing the box crawls its text instead.';
}

let typing = 0;
box.addEventListener('input', () => {
  boxNote.hidden = true;
  clearTimeout(typing);
  typing = setTimeout(() => {
    forgetLink();
    const bytes = new TextEncoder().encode(box.value);
    request(async () => bytes, {tick: -1, fill: false});
  }, kTypingPause);
});
