// The page's limits and fixed figures: what it takes, and how long it waits.
'use strict';

const kCaptionFile = 'captions.txt';      // beside the page, as beside the desktop program
const kMaxFileBytes = 16 * 1024 * 1024;   // the page holds the whole file in memory
const kMaxLinkLength = 32 * 1024;         // characters of a link, fragment included
const kFragment = '#c=';                  // then deflate-raw, base64url without padding
const kTypingPause = 300;                 // ms after the last key before the crawl follows the box
// Ticks a second at 1x, the one pace of the page, Save video and the
// recorder: the recorder's kDefaultRate (src/record/options.h, 12 ticks a
// frame at 60 frames a second), held equal by tests/web/unit/pace_test.js.
const kDefaultRate = 720;
const kMinRate = 1, kMaxRate = 100 * kDefaultRate;  // what ?rate= takes, and the fastest a fit sets
const kStepSeconds = 5;                   // Left and Right
const kControlsRest = 2500;               // ms without the pointer moving before full screen hides them
