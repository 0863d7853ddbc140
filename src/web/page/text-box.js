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
  showCuts();
  boxNote.hidden = exact;
  boxNote.textContent = exact ? '' :
    'This text holds bytes that are not plain UTF-8 text (such as NUL, SUB, CR or bytes of another encoding): ' +
    'the crawl shows them as they are, the box only approximately. Editing the box crawls its text instead.';
}

// Where the box's long lines go on in a next row, and the offer to wrap
// them at spaces instead (rows.js counts the letters as the program does).
const cutNote = element('text-cut');
const cutLinesText = element('text-cut-lines');
const kCutsNamed = 3;  // lines named; the rest counted
function showCuts() {
  const cuts = cutLines(box.value);
  cutNote.hidden = cuts.length === 0;
  if (cuts.length === 0) return;
  const start = (rest) => rest.length > 12 ? Array.from(rest).slice(0, 12).join('') + '\u2026' : rest;
  const named = cuts.slice(0, kCutsNamed).map((cut) => `line ${cut.line} at \u201c${start(cut.rest)}\u201d`);
  if (cuts.length > kCutsNamed) named.push(`${cuts.length - kCutsNamed} more`);
  cutLinesText.textContent = `A row holds ${kRowLetters} letters, so ${cuts.length === 1 ? 'this line goes' : 'these lines go'} ` +
    `on in a new row: ${named.join(', ')}.`;
}
element('wrap').addEventListener('click', () => {
  box.value = wrapAtSpaces(box.value);
  box.dispatchEvent(new Event('input'));
});

let typing = 0;
box.addEventListener('input', () => {
  showCuts();
  boxNote.hidden = true;
  clearTimeout(typing);
  typing = setTimeout(() => {
    forgetLink();
    const bytes = new TextEncoder().encode(box.value);
    request(async () => bytes, {tick: -1, fill: false});
  }, kTypingPause);
});
