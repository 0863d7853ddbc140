// The program's output pane: its notes and what the program writes.
'use strict';

// Each run (one text loaded) starts the pane afresh; it shows only when it
// has something to say. In an overlay nothing is shown: notes go to the
// browser's console.
function freshPane() {
  pane.textContent = '';
  runOutput = null;
  output.hidden = true;
}

function show(node) {
  pane.appendChild(node);
  output.hidden = overlay;
  pane.scrollTop = pane.scrollHeight;
}

function note(message) {
  if (overlay) console.info(message);
  const line = document.createElement('span');
  line.className = 'note';
  line.textContent = message;
  show(line);
}

// What the program writes, exactly, both streams in the order written.
const decoder = new TextDecoder();  // for the eye only: the bytes themselves went to the program
function programByte(code) {
  if (code === null) return;
  if (runOutput === null) {
    runOutput = document.createElement('span');
    runOutput.className = 'program';
    show(runOutput);
  }
  runOutput.textContent += decoder.decode(new Uint8Array([code & 0xff]), {stream: true});
}
