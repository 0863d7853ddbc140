// The controls: play and pause, the seek bar and the time, the speed, full
// screen, and the keys for the whole page.
'use strict';

function ticksPerSecond() { return rate === 0 ? kDefaultRate : rate; }

// The whole seconds the crawl has run at tick `tick`.
function clock(tick) {
  return clockText(Math.floor(tick / ticksPerSecond()));
}

// The seek bar and the time follow the crawl, unless held by the pointer;
// the bar ends where the text has gone from the canvas at its size now.
let holding = false;
function showMoment() {
  if (program === null) return;
  const end = program._tolvarenEndTick();
  if (end !== endTick) {
    endTick = end;
    seekBar.max = String(end);
  }
  const tick = program._tolvarenTick();
  if (!holding) seekBar.value = String(Math.min(tick, endTick));
  const now = `${clock(tick)} / ${clock(endTick)}`;
  if (timeText.textContent !== now) {
    timeText.textContent = now;
    seekBar.setAttribute('aria-valuetext', clock(tick));
  }
  const label = program._tolvarenPaused() === 1 ? 'Play' : 'Pause';
  if (playButton.textContent !== label) playButton.textContent = label;
}
function followCrawl() {
  showMoment();
  requestAnimationFrame(followCrawl);
}
requestAnimationFrame(followCrawl);

function togglePlay() {
  if (program === null) return;
  program._tolvarenSetPaused(program._tolvarenPaused() === 1 ? 0 : 1);
  showMoment();
}

function seekTo(tick) {
  if (program === null) return;
  program._tolvarenSeek(Math.max(0, Math.round(tick)));
  showMoment();
}

function setSpeed() {
  if (program !== null && rate !== 0) program._tolvarenSetRate(rate * Number(speedChoice.value));
}

function toggleFullscreen() {
  const exit = document.exitFullscreen || document.webkitExitFullscreen;
  const enter = player.requestFullscreen || player.webkitRequestFullscreen;
  if (document.fullscreenElement || document.webkitFullscreenElement) exit.call(document);
  else if (enter) Promise.resolve(enter.call(player)).catch((e) => note(`No full screen: ${e.message}`));
  else note('This browser shows no page element full screen.');
}

// In full screen the controls rest out of sight while the pointer does.
let resting = 0;
function wake() {
  player.classList.remove('idle');
  clearTimeout(resting);
  resting = setTimeout(() => {
    // Not while the keyboard is among them.
    const focus = document.activeElement;
    if (!(player.contains(focus) && focus.matches(':focus-visible'))) player.classList.add('idle');
  }, kControlsRest);
}

// Keys for the whole page, but not while typing into a field.
function onKey(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const target = event.target;
  const typingInto = target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
                     (target instanceof HTMLInputElement && target.type !== 'range' && target.type !== 'checkbox');
  if (typingInto) return;
  const step = kStepSeconds * ticksPerSecond();
  const actions = {
    // A button or a check box takes its own Space.
    ' ': () => (target instanceof HTMLButtonElement || target.type === 'checkbox' ? false : togglePlay()),
    'ArrowLeft': () => seekTo(program._tolvarenTick() - step),
    'ArrowRight': () => seekTo(program._tolvarenTick() + step),
    'Home': () => seekTo(0),
    'f': toggleFullscreen,
    'F': toggleFullscreen,
  };
  const action = actions[event.key];
  if (action === undefined || program === null) return;
  if (action() === false) return;
  event.preventDefault();
  wake();
}
