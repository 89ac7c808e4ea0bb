// The playground in a real browser: headless Chromium, driven by
// playwright-core, against the built page served on 127.0.0.1. What the page
// shows is checked against tscript, the native command-line host, on the
// same scripts.
//
// Environment: PLAYGROUND_SITE (the built site, default build/wasm/web/site),
// TSCRIPT (default build/default/tools/tscript/tscript), CHROMIUM (default:
// chromium found on PATH), PLAYGROUND_SCREENSHOT (default build/wasm/web/playground.png).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync, statSync, existsSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { join, dirname, resolve, delimiter } from 'node:path';
import { fileURLToPath } from 'node:url';
import { tmpdir } from 'node:os';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.PLAYGROUND_SITE ?? join(repo, 'build/wasm/web/site');
const tscript = process.env.TSCRIPT ?? join(repo, 'build/default/tools/tscript/tscript');
const screenshot = process.env.PLAYGROUND_SCREENSHOT ?? join(repo, 'build/wasm/web/playground.png');
const examplesDir = join(repo, 'examples');
const examples = readdirSync(examplesDir).filter((f) => f.endsWith('.tsc')).map((f) => f.slice(0, -4)).sort();

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  throw new Error('no chromium on PATH; set CHROMIUM');
}

// tscript on a file or a text: {status, stdout, stderr}.
function runTscript(args, input = '') {
  const r = spawnSync(tscript, args, { input, encoding: 'latin1' });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

let server;
let browser;
const scratch = join(tmpdir(), `playground-test-${process.pid}`);

before(async () => {
  assert.ok(existsSync(join(site, 'playground.wasm')), `no built page in ${site}`);
  assert.ok(existsSync(tscript), `no tscript at ${tscript}`);
  mkdirSync(scratch, { recursive: true });
  server = await serve(site);
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh page with the engine ready; page errors fail the test.
async function openPage(t) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 880 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(async () => {
    await page.close();
    assert.deepEqual(errors, [], 'the page raised errors');
  });
  await page.goto(server.url);
  await waitReady(page);
  return page;
}

async function waitReady(page, timeout = 30000) {
  await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout });
}

async function setScript(page, text) {
  await page.fill('#editor', text);
}

// Clicks a button and waits for the engine to answer.
async function press(page, button) {
  await page.click(button);
  await waitReady(page);
}

// What the page shows after a run, in the form tscript prints it: the output,
// then RESULT on a line of its own.
async function shownAsTscriptWould(page) {
  return page.evaluate(() => {
    const output = document.getElementById('output').textContent;
    const result = document.getElementById('result-text');
    if (!result) return output;
    return output + (output === '' || output.endsWith('\n') ? '' : '\n') + result.textContent + '\n';
  });
}

// The tree view's rows as tscript tree prints them.
async function treeText(page) {
  return page.evaluate(() => [...document.querySelectorAll('#tree li')]
    .map((li) => `${'  '.repeat(Number(li.dataset.level))}${li.querySelector(':scope > .row > .node').textContent}\n`)
    .join(''));
}

// Offset in the editor's text (LF line breaks) of a 1-based script position,
// which counts each line break as two characters.
function offsetOfPosition(text, position) {
  let counted = 0;
  for (let i = 0; i < text.length; ++i) {
    counted += text[i] === '\n' ? 2 : 1;
    if (counted >= position) return i;
  }
  return text.length;
}

test('the page is small and starts quickly', async (t) => {
  const bytes = readdirSync(site).reduce((sum, f) => sum + statSync(join(site, f)).size, 0);
  const page = await openPage(t);
  const readyMs = await page.evaluate(() => window.playground.readyAt);
  t.diagnostic(`page size: ${bytes} bytes (${(bytes / 1024).toFixed(0)} KiB) in ${readdirSync(site).length} files`);
  t.diagnostic(`start-up: engine ready ${readyMs.toFixed(0)} ms after navigation`);
  assert.ok(bytes < 2 * 1024 * 1024, `the page has ${bytes} bytes`);
  const options = await page.$$eval('#example option', (list) => list.map((o) => o.value));
  assert.deepEqual(options, examples);
});

test('every example runs and shows what tscript prints for it', async (t) => {
  const page = await openPage(t);
  for (const name of examples) {
    await page.selectOption('#example', name);
    await waitReady(page);
    await press(page, '#run');
    const input = existsSync(join(examplesDir, `${name}.input`))
      ? execFileSync('cat', [join(examplesDir, `${name}.input`)], { encoding: 'latin1' }) : '';
    const expected = runTscript(['run', join(examplesDir, `${name}.tsc`)], input);
    assert.equal(expected.status, 0, `${name}: ${expected.stderr}`);
    assert.equal(await shownAsTscriptWould(page), expected.stdout, name);
    assert.match(await page.textContent('#status'), /^Ran: [\d,]+ calls in \d+ ms$/);
  }
});

test('floats convert to and from text as in the native build', async (t) => {
  const page = await openPage(t);
  const text = [
    "WRITELN(0.1 + 0.2, ' ', 1 / 3, ' ', 1e300 * 10, ' ', 2.5e-7, ' ', 123456789012345678.0, ' ', 1e-400);",
    "WRITELN(FORMAT('%.3f|%.2e|%g|%n|%m|%8.1f|%.0f|%.1f', 2.0005, 12345.678, 0.0001, 1234567.5, 1.005, -0.05, 2.5, 0.25));",
    "WRITELN(2.5 + '1.25', ' ', 1.0 + '1e-400', ' ', 0.0 + ' 7.5e1 ', ' ', 1.0 + '0.1000000000000000055511151231257827');",
    "RESULT := 1.0 + '9007199254740993'",
  ].join('\n');
  const file = join(scratch, 'floats.tsc');
  writeFileSync(file, text);
  const expected = runTscript(['run', file]);
  assert.equal(expected.status, 0, expected.stderr);
  await setScript(page, text);
  await press(page, '#run');
  assert.equal(await shownAsTscriptWould(page), expected.stdout);
  const fails = "X := 1.0 + '1e400'";
  writeFileSync(file, fails);
  const [, line, col, message] = /:(\d+):(\d+): (.*)$/m.exec(runTscript(['run', file]).stderr);
  await setScript(page, fails);
  await press(page, '#run');
  assert.equal(await page.textContent('#problem'), `${line}:${col}: ${message}`);
});

test('a syntax error is shown as LINE:COL: MESSAGE with the caret there', async (t) => {
  const page = await openPage(t);
  const cases = [
    { text: 'X := 1;\nIF X > 0 THEN\n  Y := (X + 2;\nRESULT := Y', button: '#check', kind: 'syntax' },
    { text: 'A := 1;\n\nB := A +\n', button: '#check', kind: 'syntax' },
    { text: "S := 'abc';\nS := S + 1;\nN := 1;\nN := 'x'", button: '#run', kind: 'runtime' },
  ];
  for (const c of cases) {
    const file = join(scratch, 'error.tsc');
    writeFileSync(file, c.text);
    const reference = runTscript([c.button === '#run' ? 'run' : 'check', file]);
    assert.equal(reference.status, 1, reference.stderr);
    // tscript: FILE:LINE:COL: MESSAGE, the line, a caret.
    const [, line, col, message] = /^.*?:(\d+):(\d+): (.*)$/m.exec(reference.stderr);
    await setScript(page, c.text);
    await press(page, c.button);
    assert.equal(await page.textContent('#problem'), `${line}:${col}: ${message}`, c.text);
    assert.equal(await page.getAttribute('#problem', 'data-kind'), c.kind);
    const caret = await page.$eval('#editor', (e) => [e.selectionStart, document.activeElement === e]);
    const lines = c.text.split('\n');
    const expectedOffset = lines.slice(0, line - 1).reduce((n, l) => n + l.length + 1, 0) + Number(col) - 1;
    assert.deepEqual(caret, [expectedOffset, true], `caret for ${c.text}`);
    assert.equal(await page.textContent('#caret-place'), `${line}:${col}`);
    assert.equal(await page.textContent('#gutter .error-line'), line);
  }
});

test('the tree view shows the nodes tscript tree prints, collapses, and selects in the editor', async (t) => {
  const page = await openPage(t);
  for (const name of examples) {
    await page.selectOption('#example', name);
    await waitReady(page);
    const expected = runTscript(['tree', join(examplesDir, `${name}.tsc`)]);
    assert.equal(expected.status, 0, expected.stderr);
    assert.equal(await treeText(page), expected.stdout, name);
  }
  // Each row's kind agrees with its text.
  const kinds = await page.$$eval('#tree li', (list) => list.map((li) => [li.dataset.kind,
    li.querySelector('.node').textContent.split(' ')[0]]));
  for (const [kind, word] of kinds) assert.equal(kind === 'element' ? 'var' : kind, word);

  await page.selectOption('#example', 'primes');
  await waitReady(page);
  // Collapsing the root hides every other row; expanding shows them again.
  const root = page.locator('#tree li').first();
  await root.locator(':scope > .row > .toggle').click();
  assert.equal(await root.getAttribute('aria-expanded'), 'false');
  assert.equal(await page.locator('#tree li .node:visible').count(), 1);
  await root.locator(':scope > .row > .toggle').click();
  assert.equal(await page.locator('#tree li .node:visible').count(), await page.locator('#tree li').count());

  // Selecting nodes selects their places in the editor.
  const text = await page.inputValue('#editor');
  const rows = page.locator('#tree li[data-position]:not([data-position="-1"])');
  const count = await rows.count();
  assert.ok(count > 20);
  for (const index of [0, 7, Math.floor(count / 2), count - 1]) {
    const row = rows.nth(index);
    const position = Number(await row.getAttribute('data-position'));
    await row.locator(':scope > .row > .node').click();
    await page.waitForFunction((offset) => document.getElementById('editor').selectionStart === offset,
      offsetOfPosition(text, position), { timeout: 5000 });
    assert.equal(await page.locator('#tree .node.selected').count(), 1);
  }
  // The variable nodes read void before a run and carry their kind after it.
  assert.match(await treeText(page), /var COUNT : {2}void/);
  await press(page, '#run');
  assert.match(await treeText(page), /var COUNT : {2}var integer/);
  await rows.nth(3).locator(':scope > .row > .node').click();
  await page.waitForTimeout(200);
  await page.screenshot({ path: screenshot });
  t.diagnostic(`screenshot: ${screenshot}`);
});

test('an endless loop keeps the page responsive and Stop ends it', async (t) => {
  const page = await openPage(t);
  await page.fill('#max-steps', '0');
  await setScript(page, 'N := 0;\nWHILE N >= 0 DO\nBEGIN\n  N := N + 1;\n  IF N MOD 200000 = 0 THEN WRITELN(N)\nEND');
  await page.click('#run');
  // Output arrives while the script runs, and the page still answers.
  await page.waitForFunction(() => document.getElementById('output').textContent.includes('200000'), null,
    { timeout: 20000 });
  await page.waitForTimeout(500);
  const started = Date.now();
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  assert.ok(Date.now() - started < 1000, 'the page answered slowly while the script ran');
  assert.equal(await page.isEnabled('#stop'), true);
  assert.equal(await page.isEnabled('#run'), false);
  await page.click('#stop');
  await waitReady(page);
  assert.match(await page.textContent('#output'), /Stopped after \d+\.\d s\./);
  // The fresh engine runs the next script.
  await setScript(page, 'RESULT := 6 * 7');
  await press(page, '#run');
  assert.equal(await page.textContent('#result-text'), '42');
});

test('the step limit stops a loop with a run-time error at its place', async (t) => {
  const page = await openPage(t);
  await page.fill('#max-steps', '10000');
  await setScript(page, 'X := 0;\nREPEAT\n  X := X + 1\nUNTIL X < 0');
  await press(page, '#run');
  assert.match(await page.textContent('#problem'), /^\d+:\d+: .*step limit of 10000 calls reached/);
  assert.match(await page.textContent('#status'), /^Failed: 10,001 calls/);
});

test('a run that writes without end is cut at 4 MiB of output', async (t) => {
  const page = await openPage(t);
  await page.fill('#max-steps', '2000000');
  await setScript(page, "WHILE 1 = 1 DO WRITELN('0123456789012345678901234567890123456789012345678901234567890123456789')");
  await press(page, '#run');
  const shown = await page.textContent('#output');
  assert.match(shown, /\n\[further output dropped: a run shows at most 4 MiB\]\n$/);
  assert.equal(shown.length, 4 * 1024 * 1024 + '\n[further output dropped: a run shows at most 4 MiB]\n'.length);
  assert.match(await page.textContent('#problem'), /step limit of 2000000 calls reached/);
});

// The page's addresses have 32 bits: an index whose distance from the low
// bound, counted in bytes, wraps them must still be outside the array.
test('an index far outside an array is refused, read or stored, as in the native build', async (t) => {
  const page = await openPage(t);
  for (const index of ['268435456', '-268435456', '536870913']) {
    for (const use of [`RESULT := A[${index}]`, `A[${index}] := 5`]) {
      const text = `ARRAY(A, 9);\nA[0] := 1;\nA[1] := 2;\n${use}`;
      const file = join(scratch, 'outside.tsc');
      writeFileSync(file, text);
      const reference = runTscript(['run', file]);
      assert.equal(reference.status, 1, reference.stderr);
      const [, line, col, message] = /^.*?:(\d+):(\d+): (.*)$/m.exec(reference.stderr);
      await setScript(page, text);
      await press(page, '#run');
      assert.equal(await page.textContent('#problem'), `${line}:${col}: ${message}`, use);
    }
  }
});

test('READLN reads the input box line by line, then empty texts', async (t) => {
  const page = await openPage(t);
  await setScript(page, "A := READLN;\nB := READLN;\nC := READLN;\nRESULT := A + '|' + B + '|' + C");
  await page.fill('#input', 'first\nsecond');
  await press(page, '#run');
  assert.equal(await page.textContent('#result-text'), 'first|second|');
});
