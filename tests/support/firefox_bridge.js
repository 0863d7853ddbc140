// Firefox for the page tests, driven over WebDriver BiDi by puppeteer-core
// (there is no geckodriver on Debian). The Python side talks to this
// process in JSON lines: it writes {"op": NAME, "args": [...]} on standard
// input and reads {"value": ...} or {"error": MESSAGE} back, one line per
// request, in order. The first line written is {"ready": VERSION}.
//   node firefox_bridge.js FIREFOX WIDTH HEIGHT [PREFS_JSON]
// puppeteer-core is found through NODE_PATH; it downloads no browser.
'use strict';

const readline = require('readline');
const puppeteer = require('puppeteer-core');

const [firefox, width, height, prefs] = process.argv.slice(2);

function reply(message) {
  process.stdout.write(JSON.stringify(message) + '\n');
}

async function element(page, selector) {
  const handle = await page.$(selector);
  if (handle === null) throw new Error(`no element ${selector}`);
  return handle;
}

// Each request's op, given the page and the request's arguments.
const ops = {
  goto: (page, url) => page.goto(url, {waitUntil: 'load'}).then(() => null),
  // A function body with its arguments, as WebDriver's Execute Script takes
  // it; a promise it returns is awaited.
  run: (page, body, args) => page.evaluate(`(function () { ${body}\n}).apply(null, ${JSON.stringify(args)})`),
  // Of a part of the viewport, in CSS pixels; the picture has device pixels.
  screenshot: (page, x, y, w, h) => page.screenshot({encoding: 'base64', type: 'png', clip: {x, y, width: w, height: h}}),
  click: (page, selector) => page.click(selector).then(() => null),
  type: (page, selector, text) => page.type(selector, text).then(() => null),
  upload: async (page, selector, path) => (await element(page, selector)).uploadFile(path).then(() => null),
  viewport: (page, w, h, ratio) => page.setViewport({width: w, height: h, deviceScaleFactor: ratio}).then(() => null),
  url: (page) => page.url(),
  everyPage: (page, script) => page.evaluateOnNewDocument(script).then(() => null),
};

async function main() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefox,
    headless: false,  // headless Firefox draws no WebGL here; it gets a window on Xvfb instead
    args: [`--width=${width}`, `--height=${height}`],
    extraPrefsFirefox: prefs ? JSON.parse(prefs) : {},
  });
  const page = (await browser.pages())[0] || await browser.newPage();
  await page.setViewport({width: Number(width), height: Number(height)});
  reply({ready: await browser.version()});

  // One request at a time, in the order written.
  const lines = readline.createInterface({input: process.stdin});
  for await (const line of lines) {
    const {op, args} = JSON.parse(line);
    try {
      if (!(op in ops)) throw new Error(`no op ${op}`);
      reply({value: (await ops[op](page, ...args)) ?? null});
    } catch (e) {
      reply({error: String(e && e.message || e)});
    }
  }
  await browser.close();
}

main().catch((e) => {
  process.stderr.write(`firefox_bridge: ${e && e.stack || e}\n`);
  process.exit(1);
});
