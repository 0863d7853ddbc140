// Save video, as the page loads it when asked: window.tolvarenVideo.
//   saveVideo(program, settings, {onProgress, signal}) -> Promise<Blob>
//   openPanel(container, program, note)
//   textChanged(container): the page's text is new
//   musicChanged(container): the page's music is new, or gone
// `program` is the page's running program: {renderAt(text, ticks, width,
// height, transparent, lineWidth, supersample, part) -> Uint8Array | null,
// the frame of the bytes `text` (null: no text) `part` of the way from tick
// `ticks` to the next; lastTick(from, width, height, lineWidth,
// supersample); readEndAfter(from); readEnd(); strokeWidth(width, height),
// the size's own; currentTick(); text(), the bytes the page crawls (null:
// none); on the page also pace(), startTick() and musicDuration()
// (settings.js's resolveSettings says what they give), and music(), the
// sound file the page plays with the crawl (null: none)}.
import {musicChanged, openPanel, textChanged} from './panel.js';
import {saveVideo} from './save.js';

window.tolvarenVideo = {saveVideo, openPanel, textChanged, musicChanged};
