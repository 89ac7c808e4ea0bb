// Bundles the example scripts for the page: node bundle-examples.mjs EXAMPLES_DIR OUT.js
// Each NAME.tsc becomes {name, text, input}, input from NAME.input when there is one.
import { readdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join, basename } from 'node:path';

const [dir, out] = process.argv.slice(2);
// The scripts are ISO 8859-1 text: each byte is one character.
const read = (path) => readFileSync(path).toString('latin1').replace(/\r\n?/g, '\n');
const examples = readdirSync(dir)
  .filter((file) => file.endsWith('.tsc'))
  .sort()
  .map((file) => {
    const name = basename(file, '.tsc');
    const inputPath = join(dir, `${name}.input`);
    return { name, text: read(join(dir, file)), input: existsSync(inputPath) ? read(inputPath) : '' };
  });
writeFileSync(out, `// Generated from examples/ when the page is built.\nexport const examples = ${JSON.stringify(examples, null, 1)};\n`);
