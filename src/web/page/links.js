// Links that carry the text itself (#c=, deflate-raw, base64url), and
// Copy link.
'use strict';

// A text of the page's own is crawling: the address no longer tells what.
function forgetLink() {
  if (location.hash) history.replaceState(null, '', location.pathname + location.search);
}

async function deflated(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The link to this text, at this pace and, when asked, this moment.
async function makeLink() {
  if (text === null) throw new Error('No caption text to put in a link');
  if (typeof CompressionStream !== 'function') {
    throw new Error('This browser cannot make links (it has no CompressionStream)');
  }
  const query = new URLSearchParams(location.search);
  for (const name of ['captions', 'from', 'pause', 'rate']) query.delete(name);
  const pace = rate === 0 ? 'frame' : rate * Number(speedChoice.value);
  if (pace !== kDefaultRate) query.set('rate', String(pace));
  // The moment: the tick, and held there when the crawl is held.
  if (element('copy-from').checked) {
    query.set('from', String(program._tolvarenTick()));
    if (program._tolvarenPaused() === 1) query.set('pause', '');
  }
  const url = new URL(location.href);
  url.search = query.toString();
  url.hash = kFragment.slice(1) + base64url(await deflated(text));
  const link = url.href;
  if (link.length > kMaxLinkLength) {
    throw new Error(`A link with this text would be ${link.length} characters long, more than the ` +
                    `32 KB (${kMaxLinkLength} characters) a link may have: nothing copied`);
  }
  return link;
}

function offerLink(link, why) {
  linkField.value = link;
  linkBox.hidden = false;
  linkField.focus();
  linkField.select();
  note(`${why}: the link is in the field beside Copy link, selected, to copy by hand.`);
}

// The clipboard write starts inside the click, as every engine requires,
// with the link still to come; where there is no clipboard (a plain-http
// page), the link is offered in a field.
function copyLink() {
  linkBox.hidden = true;
  const link = makeLink();
  link.then((address) => history.replaceState(null, '', address), () => {});
  const clipboard = window.isSecureContext ? navigator.clipboard : undefined;
  let written;
  if (clipboard && typeof ClipboardItem === 'function' && clipboard.write) {
    const item = new ClipboardItem({'text/plain': link.then((address) => new Blob([address], {type: 'text/plain'}))});
    written = clipboard.write([item]);
  } else if (clipboard && clipboard.writeText) {
    written = link.then((address) => clipboard.writeText(address));
  } else {
    written = Promise.reject(new Error('no clipboard'));
  }
  written.then(() => note('Link copied: it carries the text itself.'), () => {
    link.then((address) => offerLink(address, clipboard ? 'The browser did not let the page copy the link'
                                                         : 'This page has no clipboard (it is not served securely)'),
              (e) => note(`${e.message}.`));
  });
}
