// Bundles Save video (src/web/video/save-video.js and what it imports)
// into one classic script, and writes the AAC encoder add-on's worker, the
// FFmpeg AAC encoder built to WebAssembly, as a script file of its own
// beside it: the add-on would start that worker from a blob: address, which
// the site's content policy refuses, and a file of its own can be replaced.
//   node video-bundle.mjs ENTRY OUT WORKER_OUT METAFILE
// NODE_PATH names the npm packages' node_modules (esbuild, the muxer and
// the add-on) and the folder of the generated recorder-limits module.
import {createRequire} from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const [entry, out, workerOut, metafile] = process.argv.slice(2);
const modules = (process.env.NODE_PATH || '').split(path.delimiter).filter(Boolean);
const require = createRequire(path.join(modules[0], 'noop.js'));
const esbuild = require('esbuild');

// The add-on's bundle holds its worker's script as a template literal,
// handed to a function that makes a blob: worker of it.
const kWorkerStart = 'function Worker2() {\n  return inlineWorker(`';
const kWorkerEnd = '`);\n}\n';
const kWorkerFile = path.basename(workerOut);

const workerPlugin = {
  name: 'aac-worker-file',
  setup(build) {
    build.onLoad({filter: /aac-encoder[\\/]dist[\\/]bundles[\\/]mediabunny-aac-encoder\.mjs$/}, async (args) => {
      const source = await fs.promises.readFile(args.path, 'utf8');
      const start = source.indexOf(kWorkerStart);
      const end = source.indexOf(kWorkerEnd, start);
      if (start < 0 || end < 0) throw new Error(`${args.path}: no worker script where the add-on keeps it`);
      const literal = source.slice(start + kWorkerStart.length - 1, end + 1);
      // The literal's text, as the add-on's blob would hold it.
      const script = new Function(`return ${literal};`)();
      await fs.promises.writeFile(workerOut, script);
      const replaced = 'function Worker2() {\n  return new Worker(new URL(' + JSON.stringify(kWorkerFile) +
                       ', document.baseURI));\n}\n';
      return {contents: source.slice(0, start) + replaced + source.slice(end + kWorkerEnd.length), loader: 'js'};
    });
  },
};

const result = await esbuild.build({
  entryPoints: [entry],
  bundle: true,
  format: 'iife',
  platform: 'browser',
  target: 'es2022',
  minify: true,
  legalComments: 'eof',
  logLevel: 'warning',
  nodePaths: modules,
  metafile: true,
  outfile: out,
  plugins: [workerPlugin],
});
fs.writeFileSync(metafile, JSON.stringify(result.metafile));
if (!fs.existsSync(workerOut)) throw new Error(`the AAC encoder's worker was not written (${workerOut})`);
