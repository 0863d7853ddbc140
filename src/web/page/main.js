// The page around the crawl: where the caption bytes come from, the text
// box, the controls, the program's output pane, and window.tolvaren.
//
// One program runs for the page's life. Each new text (typed, picked,
// dropped, a link, ?captions=) is written into its working folder as
// captions.txt and loaded by the program's own loader; a text that cannot
// be had is loaded as a file that cannot be opened. The bytes reach the
// program as they are; nothing on the way decodes them, and the text box
// shows what they say as text.
//
// The page is the scripts beside this one, run in order in one global
// scope (cmake/web.cmake lists them, and joins them into the site's
// page.js): each one's names are there for the ones after it. This, the
// last, wires the elements to them, gives window.tolvaren and asks for the
// first text.
'use strict';

playButton.addEventListener('click', togglePlay);
seekBar.addEventListener('pointerdown', () => { holding = true; });
seekBar.addEventListener('pointerup', () => { holding = false; });
seekBar.addEventListener('input', () => seekTo(Number(seekBar.value)));
speedChoice.addEventListener('change', setSpeed);
speedChoice.disabled = false;
fitChoice.addEventListener('change', chooseFit);
element('fullscreen').addEventListener('click', toggleFullscreen);
player.addEventListener('pointermove', wake);
document.addEventListener('fullscreenchange', wake);
element('open').addEventListener('click', () => fileInput.click());
element('copy-link').addEventListener('click', copyLink);
videoButton.addEventListener('click', toggleVideoPanel);
fileInput.addEventListener('change', () => {
  if (fileInput.files.length > 0) openFile(fileInput.files[0]);
  fileInput.value = '';
});
document.addEventListener('keydown', onKey);
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  stage.classList.add('dropping');
});
document.addEventListener('dragleave', () => stage.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  stage.classList.remove('dropping');
  const files = event.dataTransfer && event.dataTransfer.files;
  if (files && files.length > 0) openFile(files[0]);
});
window.addEventListener('hashchange', () => {
  if (location.hash.startsWith(kFragment)) request(addressCaptions);
});

// For tests and the curious: ticks the clock has run, the animation frames
// the program has run and those it drew (a frame whose picture is the one
// shown draws nothing) (a ?from start, a seek or a load not counted in the
// ticks), the crawl's tick now, the seek bar's end and the texts loaded so
// far; the pace in ticks a second, and fit(seconds or 'music'), which sets it.
const ask = (name) => () => {
  try { return program !== null ? program[name]() : 0; } catch (e) { return 0; }
};
Object.defineProperty(window, 'tolvaren', {
  value: Object.freeze({ticks: ask('_tolvarenTicks'), frames: ask('_tolvarenFrames'),
                        pictures: ask('_tolvarenPictures'), tick: ask('_tolvarenTick'),
                        endTick: () => endTick, loads: () => loads, rate: pageTicksPerSecond, fit, saveVideo,
                        setMusic: (file) => setMusic(file), musicTime}),
  writable: false,
  configurable: false,
});

started.then(() => {
  if (rate === 0) speedChoice.disabled = true;  // one tick a frame has no speed to choose
}, (e) => note(`The program could not start: ${e.message || e}.`));
request(addressCaptions, {tick: -1});  // from where ?from starts the crawl
