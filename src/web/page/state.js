// What the page's parts share: its address's settings, its elements, and
// the state of the program and the text it crawls.
'use strict';

const params = new URLSearchParams(location.search);
const root = document.documentElement;
const overlay = params.has('overlay');
if (overlay) root.classList.add('overlay');
if (params.has('fill')) root.classList.add('fill');

const element = (id) => document.getElementById(id);
const player = element('player');
const stage = element('stage');
const box = element('text');
const boxNote = element('text-note');
const pane = element('console');
const output = element('output');
const playButton = element('play');
const seekBar = element('seek');
const timeText = element('time');
const speedChoice = element('speed');
const fitChoice = element('fit');
const fileInput = element('file');
const linkBox = element('link-box');
const linkField = element('link');
const sampleText = box.defaultValue;       // the sample captions, built into the page

let program = null;     // the running program, once started
let ended = false;      // the program has ended (it could not draw): nothing more is loaded
let text = null;        // the bytes the crawl shows, or null when it shows none
let asked = 0;          // the latest request for a text: a slower, older one gives way
let runOutput = null;   // where the current run's program output goes
let rate = kDefaultRate;  // ticks a second at 1x (the speed multiplies it); 0: one tick an animation frame
let fitted = null;      // the fit in effect, {to: seconds or 'music', unfitted: the rate before it}; null: none
let endTick = 0;        // the tick from which nothing of the text lights
let loads = 0;          // texts loaded into the program
