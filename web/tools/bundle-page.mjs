// Bundles the page's script for the browser with esbuild, so that the page
// loads one file and fetches nothing else:
//   node bundle-page.mjs ENTRY.js EXAMPLES_DIR OUT.js
// The example scripts come in as the module 'playground:examples': each
// NAME.tsc is {name, text, input}, input from NAME.input when there is one.
// With PLAYGROUND_BUNDLE_REPORT set it prints what each package weighs.
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { join, basename } from 'node:path';
import { build } from 'esbuild';

const [entry, examplesDir, out] = process.argv.slice(2);

// The scripts are ISO 8859-1 text: each byte is one character.
const read = (path) => readFileSync(path).toString('latin1').replace(/\r\n?/g, '\n');
function examples() {
  return readdirSync(examplesDir)
    .filter((file) => file.endsWith('.tsc'))
    .sort()
    .map((file) => {
      const name = basename(file, '.tsc');
      const inputPath = join(examplesDir, `${name}.input`);
      return { name, text: read(join(examplesDir, file)), input: existsSync(inputPath) ? read(inputPath) : '' };
    });
}

const examplesModule = {
  name: 'examples',
  setup(bundle) {
    bundle.onResolve({ filter: /^playground:examples$/ }, () => ({ path: 'examples', namespace: 'playground' }));
    bundle.onLoad({ filter: /.*/, namespace: 'playground' }, () => ({
      contents: `export const examples = ${JSON.stringify(examples())};`,
      loader: 'js',
    }));
  },
};

const result = await build({
  entryPoints: [entry],
  outfile: out,
  bundle: true,
  format: 'esm',
  minify: true,
  target: 'es2022',
  legalComments: 'none',
  metafile: true,
  plugins: [examplesModule],
  logLevel: 'warning',
});
if (process.env.PLAYGROUND_BUNDLE_REPORT) {
  const weights = {};
  const [output] = Object.values(result.metafile.outputs);
  for (const [path, { bytesInOutput }] of Object.entries(output.inputs)) {
    const part = /node_modules\/((@[^/]+\/)?[^/]+)/.exec(path)?.[1] ?? (path.startsWith('playground:') ? 'examples' : 'page');
    weights[part] = (weights[part] ?? 0) + bytesInOutput;
  }
  console.log(JSON.stringify(weights, null, 1));
}
