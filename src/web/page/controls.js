// The controls: play and pause, the seek bar and the time, the speed, the
// fit, full screen, and the keys for the whole page.
'use strict';

function ticksPerSecond() { return rate === 0 ? kDefaultRate : rate; }

// The pace the crawl plays at now, in ticks a second, the speed included
// (0: one tick an animation frame).
function pageTicksPerSecond() { return rate * Number(speedChoice.value); }

// The music's length in seconds, where the page has music (music.js);
// null where it has none.
function musicSeconds() {
  const seconds = typeof musicDuration === 'function' ? musicDuration() : null;
  return Number.isFinite(seconds) && seconds > 0 ? seconds : null;
}

// The whole seconds the crawl has run at tick `tick`.
function clock(tick) {
  return clockText(Math.floor(tick / ticksPerSecond()));
}

const musicFit = fitChoice.querySelector('option[value="music"]');  // enabled while there is music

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
  if (musicFit.disabled !== (musicSeconds() === null)) musicFit.disabled = !musicFit.disabled;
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
  paceChanged();
}

// Save video's panel shows the page's pace as its default.
function paceChanged() {
  if (videoCode !== null) videoCode.then((video) => video.textChanged(videoPanel), () => {});
}

// Sets the pace so that the crawl, played from its start (where ?from
// starts it, or tick 0), reaches the text's read end `to` seconds later
// (a number, or a time such as "1:30"), or at the music's end ('music');
// the speed goes back to 1x. Returns the ticks a second chosen. Null or ''
// takes the fit away, back to the pace before it. Throws an error that
// says what is wrong, and leaves the pace as it was.
function fit(to) {
  if (program === null) throw new Error('The crawl has not started yet');
  if (to === null || to === undefined || to === '') {
    if (fitted !== null) rate = fitted.unfitted;
    fitted = null;
  } else {
    const seconds = to === 'music' ? musicSeconds() : typeof to === 'number' ? to : parseTime(to);
    if (to === 'music' && seconds === null) throw new Error('There is no music to fit the crawl to');
    if (!(seconds > 0 && Number.isFinite(seconds))) {
      throw new Error(`A fit is a length in seconds (such as 30 or 1:30) or "music", not "${to}"`);
    }
    const start = program._tolvarenStartTick();
    const end = program._tolvarenReadEndAfter(start);
    if (end < 0) {
      throw new Error(`This text is read by tick ${program._tolvarenReadEndTick()}, and the crawl starts at tick ` +
                      `${start}, not before it: there is nothing to fit`);
    }
    const pace = (end - start) / seconds;
    if (pace > kMaxRate) {
      throw new Error(`A fit of ${seconds} s would crawl ${Math.round(pace)} ticks a second, more than the ` +
                      `${kMaxRate} the page plays: choose a longer one`);
    }
    fitted = {to, unfitted: fitted === null ? rate : fitted.unfitted};
    rate = pace;
  }
  speedChoice.value = '1';
  speedChoice.disabled = rate === 0;
  program._tolvarenSetRate(rate);
  showFit();
  showMoment();
  paceChanged();
  return pageTicksPerSecond();
}

// The fit control shows the fit in effect, a length of its own among them.
function showFit() {
  const value = fitted === null ? '' : String(fitted.to);
  if (![...fitChoice.options].some((o) => o.value === value)) {
    const seconds = parseTime(value);
    fitChoice.insertBefore(new Option(seconds === null ? value : clockText(seconds), value),
                           musicFit);
  }
  fitChoice.value = value;
}

// The fit chosen in the control; one it cannot make leaves the pace, and says why.
function chooseFit() {
  try {
    fit(fitChoice.value);
  } catch (e) {
    note(`${e.message}.`);
    showFit();
  }
}

// A new text: the fit in effect, made for it.
function refit() {
  if (fitted === null || program === null) return;
  try {
    fit(fitted.to);
  } catch (e) {
    note(`${e.message}: the pace is left as it was.`);
  }
}

// The page's pace and fit as Save video takes them by default: the fit's
// seconds at the speed chosen. At one tick an animation frame, 1x.
function pagePace() {
  const speed = Number(speedChoice.value);
  const fitSeconds = fitted === null ? null : fitted.to === 'music' ? musicSeconds() : parseTime(String(fitted.to));
  return {rate: rate === 0 ? kDefaultRate : pageTicksPerSecond(), fit: fitSeconds === null ? null : fitSeconds / speed};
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
