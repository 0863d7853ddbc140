// Save video, as the page loads it when asked: window.tolvarenVideo.
//   saveVideo(program, settings, {onProgress, signal}) -> Promise<Blob>
//   openPanel(container, program, note)
// `program` is the page's running program: {renderAt(ticks, width, height,
// transparent) -> Uint8Array | null, lastTick(from, height), currentTick(),
// text()}.
import {openPanel} from './panel.js';
import {saveVideo} from './save.js';

window.tolvarenVideo = {saveVideo, openPanel};
