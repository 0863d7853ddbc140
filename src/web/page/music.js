// Music: a sound file that plays with the crawl. Its time is the crawl's
// time from its start at the page's pace (tick / ticks a second), so Play,
// Pause, the seek bar, Home and the arrows move it with the crawl, and a
// faster crawl moves through the music no faster: at twice the speed the
// same music time is at twice the tick. Each animation frame compares the
// sound's position with the crawl's time and starts the sound afresh
// where they have drifted apart.
'use strict';

const kMusicSlack = 0.03;      // seconds the sound may stray from the crawl's time before it is moved
const kSoundStartWait = 500;   // ms the sound device may take to start before the page says it is held
const musicInput = element('music');
const musicName = element('music-name');

let music = null;       // {file, buffer (decoded at the sound device's rate), name}, or null
let musicAsked = 0;     // the latest setMusic: a slower, older one gives way
let sound = null;       // the AudioContext, made with the first music
let voice = null;       // what sounds now: {source, at (context seconds), from (music seconds)}
let heard = !overlay;   // an overlay is silent until its source goes live or someone acts on the page
let blockedSaid = false;

// The crawl's pace in ticks a second: the page's own, speed included; at
// one tick an animation frame, the ticks a second of a 60 Hz screen.
function musicPace() {
  const pace = pageTicksPerSecond();
  return pace > 0 ? pace : ticksPerSecond();
}

// Where the music is in the crawl now, in seconds from the crawl's start
// (?from, else tick 0), where a video saved from that start begins its
// sound; negative before the start, where the music has not begun (before
// the crawl's first frame: 0).
function crawlSeconds() {
  return program === null ? 0 : (program._tolvarenTick() - program._tolvarenStartTick()) / musicPace();
}

// The sound device's clock as it reaches the speakers, read between its
// steps at the page's clock: behind its own time by the output's latency.
function heardClock() {
  if (typeof sound.getOutputTimestamp === 'function') {
    const stamp = sound.getOutputTimestamp();
    if (stamp.contextTime > 0) return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
  }
  return sound.currentTime - (sound.outputLatency || sound.baseLatency || 0);
}

// The seconds of music heard now: the voice plays the music from `from`
// at the device's time `at` (in the moment before that reaches the
// speakers, where its start will be heard from).
function voicePosition() {
  return voice.from + heardClock() - voice.at;
}

function stopVoice() {
  if (voice === null) return;
  voice.source.onended = null;
  try { voice.source.stop(); } catch (e) { /* never started */ }
  voice.source.disconnect();
  voice = null;
}

function startVoice(from) {
  stopVoice();
  const source = sound.createBufferSource();
  source.buffer = music.buffer;
  source.connect(sound.destination);
  // What is started now is heard a moment later: start that far on.
  const at = sound.currentTime;
  const latency = Math.max(0, at - heardClock());
  source.start(at, from + latency);
  voice = {source, at, from: from + latency};
  source.onended = () => { if (voice !== null && voice.source === source) voice = null; };
}

// Browsers start sound only from something the visitor does: say so once,
// and start it with the next click or key.
function soundBlocked() {
  if (blockedSaid) return;
  blockedSaid = true;
  note('The music waits for you: this browser starts sound only once you click or press a key on the page.');
}

// Asks the device to start; where it has not started a moment later, the
// browser is waiting for the visitor.
let soundAsked = false;
function askForSound() {
  if (soundAsked) return;
  soundAsked = true;
  const started = sound.resume().then(() => true, () => false);
  const moment = new Promise((resolve) => setTimeout(() => resolve(false), kSoundStartWait));
  Promise.race([started, moment]).then((running) => {
    soundAsked = false;
    if (!running && sound.state !== 'running' && !overlay) soundBlocked();
  });
}

function wakeSound() {
  heard = true;
  if (sound !== null && sound.state === 'suspended') sound.resume().catch(() => {});
}

// Keeps the sound with the crawl, each animation frame.
function followMusic() {
  if (music !== null && program !== null) {
    const want = crawlSeconds();
    const playing = heard && program._tolvarenPaused() !== 1 && want >= 0 && want < music.buffer.duration;
    if (playing && sound.state !== 'running') {
      stopVoice();
      askForSound();
    } else if (!playing) {
      stopVoice();
    } else if (voice === null || Math.abs(voicePosition() - want) > kMusicSlack) {
      startVoice(want);
    }
  }
  requestAnimationFrame(followMusic);
}
requestAnimationFrame(followMusic);

// The music's position in seconds: what is heard while it plays; where it
// stands while it does not (held with the crawl, or past its end); null
// without music.
function musicTime() {
  if (music === null) return null;
  if (voice !== null && sound.state === 'running') return voicePosition();
  return Math.max(0, Math.min(crawlSeconds(), music.buffer.duration));
}

// The music's length in seconds, or null without music.
function musicDuration() {
  return music === null ? null : music.buffer.duration;
}

function showMusic() {
  musicName.textContent = music === null ? '' : music.name;
  musicName.hidden = music === null;
  element('music-off').hidden = music === null;
  // Save video offers the music once it is loaded.
  if (videoCode !== null) {
    videoCode.then((video) => video.musicChanged && video.musicChanged(videoPanel), () => {});
  }
}

// Loads `file` (a Blob, or null for none) as the music; resolves with its
// length in seconds (null: none). A file that cannot be decoded keeps no
// music, says so in the pane and rejects; the crawl goes on.
async function setMusic(file) {
  const id = ++musicAsked;
  if (file === null || file === undefined) {
    stopVoice();
    music = null;
    showMusic();
    return null;
  }
  if (!(file instanceof Blob)) throw new TypeError('setMusic takes a Blob or a File, or null');
  const name = typeof file.name === 'string' && file.name !== '' ? file.name : 'the music';
  if (sound === null) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (typeof Context !== 'function') {
      const message = 'This browser has no Web Audio, so the page cannot play music';
      note(`${message}.`);
      throw new Error(message);
    }
    sound = new Context();
  }
  let buffer;
  try {
    buffer = await sound.decodeAudioData(await file.arrayBuffer());
  } catch (e) {
    if (id !== musicAsked) return musicDuration();
    const message = `${name} could not be played: it is not a sound this browser can decode ` +
                    '(WAV, MP3, Ogg, FLAC and, in most browsers, M4A are)';
    note(`${message}. The crawl goes on without music.`);
    throw new Error(message);
  }
  if (id !== musicAsked) return musicDuration();
  stopVoice();
  music = {file, buffer, name};
  showMusic();
  return buffer.duration;
}

// Save video's music choice: the file loaded, as it came.
videoProgram.music = () => (music === null ? null : music.file);

musicInput.addEventListener('change', () => {
  if (musicInput.files.length > 0) setMusic(musicInput.files[0]).catch(() => {});  // said in the pane
  musicInput.value = '';
});
element('music-open').addEventListener('click', () => musicInput.click());
element('music-off').addEventListener('click', () => setMusic(null));
// What the visitor does lets the sound start.
for (const type of ['pointerdown', 'keydown']) document.addEventListener(type, wakeSound, {capture: true});
// Streaming software tells a browser source when it is shown and live.
for (const type of ['obsSourceActiveChanged', 'obsSourceVisibleChanged']) {
  window.addEventListener(type, (event) => {
    const detail = event.detail || {};
    if (detail.active === true || detail.visible === true) wakeSound();
  });
}
element('copy-link').addEventListener('click', () => {
  if (music !== null) note('The link carries the text and the pace, not the music: open it again with Music….');
});
