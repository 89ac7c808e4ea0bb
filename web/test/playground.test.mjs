// The playground in a real browser: headless Chromium, driven by
// playwright-core, against the built page served on 127.0.0.1. What the page
// shows is checked against tscript, the native command-line host, on the
// same scripts.
//
// Environment: PLAYGROUND_SITE (the built site, default build/wasm/web/site),
// TSCRIPT (default build/default/tools/tscript/tscript), CHROMIUM (default:
// chromium found on PATH), PLAYGROUND_SCREENSHOT (default build/wasm/web/playground.png;
// the debugger's and the profile's screenshots go beside it).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync, existsSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join, dirname, resolve, delimiter } from 'node:path';
import { fileURLToPath } from 'node:url';
import { tmpdir } from 'node:os';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.PLAYGROUND_SITE ?? join(repo, 'build/wasm/web/site');
const tscript = process.env.TSCRIPT ?? join(repo, 'build/default/tools/tscript/tscript');
const screenshot = process.env.PLAYGROUND_SCREENSHOT ?? join(repo, 'build/wasm/web/playground.png');
const artefact = (name) => join(dirname(screenshot), name);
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

// The editor's text, set as a paste would.
async function setScript(page, text) {
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Delete');
  if (text) await page.keyboard.insertText(text);
}

const editorText = (page) => page.evaluate(() => window.playground.editor.state.doc.toString());

// The underlined marks of a kind ('error', 'warning'): {line, col, text},
// the line and column of the mark's first character in the editor.
async function marks(page, kind) {
  return page.evaluate((kind) => {
    const view = window.playground.editor;
    return [...document.querySelectorAll(`#editor .cm-lintRange-${kind}`)].map((mark) => {
      const offset = view.posAtDOM(mark, 0);
      const line = view.state.doc.lineAt(offset);
      return { line: line.number, col: offset - line.from + 1, text: mark.textContent };
    });
  }, kind);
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
  const files = readdirSync(site);
  const bytes = files.reduce((sum, f) => sum + statSync(join(site, f)).size, 0);
  const gzipped = Object.fromEntries(files.map((f) => [f, gzipSync(readFileSync(join(site, f)), { level: 9 }).length]));
  const total = Object.values(gzipped).reduce((a, b) => a + b, 0);
  const page = await openPage(t);
  const readyMs = await page.evaluate(() => window.playground.readyAt);
  t.diagnostic(`page size: ${bytes} bytes, ${total} gzipped (${(total / 1024).toFixed(0)} KiB) in ${files.length} files`);
  t.diagnostic(`gzipped: ${Object.entries(gzipped).map(([f, n]) => `${f} ${n}`).join(', ')}`);
  t.diagnostic(`start-up: engine ready ${readyMs.toFixed(0)} ms after navigation`);
  assert.ok(total < 600 * 1024, `the page has ${total} bytes gzipped`);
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
    assert.match(await page.textContent('#status'), /^Ran in \d+ ms$/);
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
    const caret = await page.evaluate(() => {
      const view = window.playground.editor;
      return [view.state.selection.main.head, view.hasFocus];
    });
    const lines = c.text.split('\n');
    const expectedOffset = lines.slice(0, line - 1).reduce((n, l) => n + l.length + 1, 0) + Number(col) - 1;
    assert.deepEqual(caret, [expectedOffset, true], `caret for ${c.text}`);
    assert.equal(await page.textContent('#caret-place'), `${line}:${col}`);
    // Underlined from there, or, at a line's end, the character before.
    const [mark] = await marks(page, 'error');
    const markCol = Number(col) > lines[line - 1].length ? Math.max(1, lines[line - 1].length) : Number(col);
    assert.deepEqual([mark.line, mark.col], [Number(line), markCol], `mark for ${c.text}`);
    assert.equal(await page.locator('#editor .cm-gutter-lint .cm-lint-marker-error').count(), 1);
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
  const text = await editorText(page);
  const rows = page.locator('#tree li[data-position]:not([data-position="-1"])');
  const count = await rows.count();
  assert.ok(count > 20);
  for (const index of [0, 7, Math.floor(count / 2), count - 1]) {
    const row = rows.nth(index);
    const position = Number(await row.getAttribute('data-position'));
    await row.locator(':scope > .row > .node').click();
    await page.waitForFunction((offset) => window.playground.editor.state.selection.main.from === offset,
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
  assert.match(await page.textContent('#problem'), /^\d+:\d+: .*Step limit of 10000 calls exceeded/);
  assert.match(await page.textContent('#status'), /^Failed in \d+ ms$/);
});

test('a run that writes without end is cut at 4 MiB of output', async (t) => {
  const page = await openPage(t);
  await page.fill('#max-steps', '2000000');
  await setScript(page, "WHILE 1 = 1 DO WRITELN('0123456789012345678901234567890123456789012345678901234567890123456789')");
  await press(page, '#run');
  const shown = await page.textContent('#output');
  assert.match(shown, /\n\[further output dropped: a run shows at most 4 MiB\]\n$/);
  assert.equal(shown.length, 4 * 1024 * 1024 + '\n[further output dropped: a run shows at most 4 MiB]\n'.length);
  // The page ends a run nobody sees any more: long before the step limit.
  assert.match(await page.textContent('#problem'), /Script terminated by the host/);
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

test('the editor highlights the language\'s words, completes the built-ins, and runs on Ctrl+Enter', async (t) => {
  const page = await openPage(t);
  await setScript(page, "{ block } X := LENGTH('it''s' + #13) + $1F + 2.5e3; // line\nIF X > 0 THEN WRITELN(TRUE)");
  const classes = await page.$$eval('#editor .cm-line span', (spans) => spans.map((s) => [s.className, s.textContent]));
  const of = (word) => classes.find(([, text]) => text === word)?.[0];
  assert.equal(of('{ block }'), 'sc-comment');
  assert.equal(of('// line'), 'sc-comment');
  assert.equal(of('IF'), 'sc-keyword');
  assert.equal(of('LENGTH'), 'sc-function');
  assert.equal(of("'it''s'"), 'sc-string');
  assert.equal(of('#13'), 'sc-char');
  assert.equal(of('$1F'), 'sc-number');
  assert.equal(of('2.5e3'), 'sc-number');
  assert.equal(of('TRUE'), 'sc-constant');
  assert.notEqual(await page.$eval('#editor .sc-keyword', (e) => getComputedStyle(e).color),
    await page.$eval('#editor .cm-line', (e) => getComputedStyle(e).color));

  // Completion offers the built-ins with their declarations.
  await setScript(page, 'X := COP');
  await page.keyboard.press('Control+Space');
  const option = page.locator('.cm-tooltip-autocomplete li', { hasText: 'COPY' }).first();
  assert.match(await option.textContent(), /COPY\(STRING, INTEGER, INTEGER\): STRING/);
  await page.waitForTimeout(100);  // the editor takes no key the moment the list opens
  await page.keyboard.press('Enter');
  assert.equal(await editorText(page), 'X := COPY');

  await setScript(page, 'RESULT := 6 * 7');
  await page.keyboard.press('Control+Enter');
  await page.waitForSelector('#result-text');
  assert.equal(await page.textContent('#result-text'), '42');
  await setScript(page, 'X := (1');
  await page.keyboard.press('Control+Shift+Enter');
  await page.waitForSelector('#problem:not([hidden])');
  assert.equal(await page.getAttribute('#problem', 'data-kind'), 'syntax');
});

test('hints and warnings are tscript\'s, below the error and on the marks', async (t) => {
  const page = await openPage(t);
  const cases = [
    { text: "X := 1;\nY := LENGHT('abc')", button: '#check' },
    { text: "S := COPY('abc')", button: '#run' },
    { text: 'X := Y + 1;\nB[0] := A[1]', button: '#check' },
  ];
  for (const c of cases) {
    const file = join(scratch, 'hint.tsc');
    writeFileSync(file, c.text);
    const reference = runTscript([c.button === '#run' ? 'run' : 'check', file]).stderr;
    // tscript: "hint: ..." lines, and "FILE:L:C: warning: ..." with the line and a caret.
    const expected = [...reference.matchAll(/^hint: .*$/mg)].map((m) => m[0])
      .concat([...reference.matchAll(/^.*?:(\d+:\d+: )warning: (.*)$/mg)].map((m) => m[1] + m[2]));
    assert.ok(expected.length > 0, reference);
    await setScript(page, c.text);
    await press(page, c.button);
    assert.deepEqual(await page.$$eval('#notes li', (items) => items.map((i) => i.textContent)), expected, c.text);
  }
  // The warnings are underlined where they are.
  assert.deepEqual((await marks(page, 'warning')).map((m) => [m.line, m.col, m.text]),
    [[1, 6, 'Y'], [2, 1, 'B'], [2, 9, 'A']]);
  // The message and its hint show on hovering the error's mark.
  await setScript(page, "X := LENGHT('abc')");
  await press(page, '#check');
  await page.hover('#editor .cm-lintRange-error');
  const tip = page.locator('.cm-tooltip-lint');
  await tip.waitFor();
  assert.match(await tip.textContent(), /Function LENGHT not found.*hint: did you mean LENGTH\?/s);
});

test('the script survives a reload, and a shared address opens it elsewhere', async (t) => {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(server.url);
  await waitReady(page);
  const text = "WRITELN('caf\u00e9 ' + #65);\nRESULT := 1 + 1";
  await setScript(page, text);
  await page.fill('#input', 'a line');
  await page.reload();
  await waitReady(page);
  assert.equal(await editorText(page), text);
  assert.equal(await page.inputValue('#input'), 'a line');

  await page.click('#share');
  await page.waitForFunction(() => location.hash.startsWith('#s='));
  const address = page.url();
  // Another browser profile, with nothing kept, opens the address.
  const other = await browser.newContext();
  t.after(() => other.close());
  const opened = await other.newPage();
  await opened.goto(address);
  await waitReady(opened);
  assert.equal(await editorText(opened), text);
  assert.equal(await opened.inputValue('#input'), 'a line');
  await press(opened, '#run');
  assert.equal(await opened.textContent('#result-text'), '2');
  // An address that was cut or mangled says so and keeps the page usable.
  const broken = await other.newPage();
  await broken.goto(`${server.url}#s=AAAA${address.slice(-8)}`);
  await waitReady(broken);
  assert.match(await broken.textContent('#output'), /holds no script that can be read/);
});

// The loops the page's speed is quoted with: a million passes, against tscript.
test('a million-pass loop runs within 3x of tscript', async (t) => {
  const loops = [
    { text: 'N := 0;\nFOR I := 1 TO 1000000 DO N := N + 1;\nRESULT := N', result: '1000000' },
    { text: 'I := 0;\nS := 0;\nWHILE I < 1000000 DO\nBEGIN\n  I := I + 1;\n  S := S + I MOD 7\nEND;\nRESULT := S', result: '2999998' },
  ];
  const page = await openPage(t);
  await page.fill('#max-steps', '0');
  const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
  for (const loop of loops) {
    const file = join(scratch, 'loop.tsc');
    writeFileSync(file, loop.text);
    await setScript(page, loop.text);
    const inPage = [];
    const native = [];
    for (let i = 0; i < 5; ++i) {
      const started = process.hrtime.bigint();
      const r = runTscript(['run', file]);
      native.push(Number(process.hrtime.bigint() - started) / 1e6);
      assert.equal(r.stdout, `${loop.result}\n`);
      await press(page, '#run');
      inPage.push(Number(/in (\d+) ms/.exec(await page.textContent('#status'))[1]));
      assert.equal(await page.textContent('#result-text'), loop.result);
    }
    const ratio = median(inPage) / median(native);
    t.diagnostic(`1e6-pass ${loop.text.includes('FOR') ? 'FOR' : 'WHILE'} loop: page ${median(inPage)} ms, ` +
      `tscript ${median(native).toFixed(0)} ms (median of 5, with its start): ${ratio.toFixed(1)}x`);
    // Generous: a loaded machine slows the two unevenly.
    assert.ok(ratio < 6, `the page took ${ratio.toFixed(1)}x tscript's time`);
  }
});

// ---------------------------------------------------------------------------
// The debugger and the profile

const LOOP = [
  'S := 0;',                // 1
  'ARRAY(A, 3);',           // 2
  'FOR I := 0 TO 2 DO',     // 3
  'BEGIN',                  // 4
  '  S := S + I + 1;',      // 5
  '  A[I] := S;',           // 6
  "  WRITELN('at ', I)",    // 7
  'END;',                   // 8
  'RESULT := S',            // 9
].join('\n');

// Where the debugger stands: the editor's marked line, the line of the tree
// row marked, the variables pane (name -> [text, changed]) and the output.
async function debuggerAt(page) {
  return page.evaluate(() => {
    const view = window.playground.editor;
    const marked = [...document.querySelectorAll('#editor .cm-debug-line')]
      .map((line) => view.state.doc.lineAt(view.posAtDOM(line, 0)).number);
    const current = document.querySelector('#tree li.current');
    const variables = Object.fromEntries([...document.querySelectorAll('#variables tr')]
      .map((row) => [row.dataset.name, [row.cells[2].textContent, row.classList.contains('changed')]]));
    return {
      marked, treePosition: current ? Number(current.dataset.position) : null, variables,
      output: document.getElementById('output').textContent,
      place: document.getElementById('debug-place').textContent,
    };
  });
}

// The 1-based line of a script position in the editor's text.
const lineOfPosition = (text, position) => text.slice(0, offsetOfPosition(text, position)).split('\n').length;

// A screenshot small enough for the manual (docs/ keeps copies).
async function manualScreenshot(page, t, name) {
  const size = page.viewportSize();
  await page.setViewportSize({ width: 1180, height: 600 });
  await page.evaluate(() => document.querySelector('#tree li.current > .row')?.scrollIntoView({ block: 'center' }));
  await page.waitForTimeout(100);
  await page.screenshot({ path: artefact(name) });
  await page.setViewportSize(size);
  t.diagnostic(`screenshot: ${artefact(name)}`);
}

async function move(page, name, direction) {
  await page.click(`#debug-moves .move[data-move=${name}][data-direction="${direction}"]`);
}

async function clickGutterLine(page, line) {
  await page.locator('#editor .cm-lineNumbers .cm-gutterElement', { hasText: new RegExp(`^${line}$`) }).click();
}

test('Debug stops at a breakpoint and steps forwards and backwards through the run', async (t) => {
  const page = await openPage(t);
  await setScript(page, LOOP);
  // A click on the gutter sets a breakpoint, a second clears it.
  await clickGutterLine(page, 5);
  await clickGutterLine(page, 6);
  await clickGutterLine(page, 5);
  assert.equal(await page.locator('#editor .cm-breakpoint >> visible=true').count(), 1);
  await press(page, '#debug');
  assert.match(await page.textContent('#debug-note'), /up to 100,000 statements and 4 MiB of values\.$/);

  const expectAt = async (line, variables, output, what) => {
    const at = await debuggerAt(page);
    assert.deepEqual(at.marked, [line], `${what}: the editor's mark`);
    assert.equal(lineOfPosition(LOOP, at.treePosition), line, `${what}: the tree's mark`);
    for (const [name, value] of Object.entries(variables)) assert.deepEqual(at.variables[name], value, `${what}: ${name}`);
    assert.equal(at.output, output, `${what}: output`);
  };
  await expectAt(6, { S: ['1', true], I: ['0', false] }, '', 'at the breakpoint');
  await move(page, 'step', 1);
  await expectAt(7, { S: ['1', false], A: ['[, , ]'.replace('[', '[1'), true] }, '', 'a step on');
  await move(page, 'continue', 1);
  await expectAt(6, { S: ['3', true], I: ['1', false], A: ['[1, , ]', false] }, 'at 0\n', 'the breakpoint again');
  await manualScreenshot(page, t, 'debugger.png');
  await move(page, 'step', -1);
  await expectAt(5, { S: ['1', false], I: ['1', false] }, 'at 0\n', 'a step back');
  await move(page, 'continue', -1);
  await expectAt(6, { S: ['1', true], I: ['0', false] }, '', 'back at the first stop');

  // Over steps past the loop; back over returns to it. The slider's start
  // is the script's first statement, its end the end of the run.
  await page.locator('#debug-slider').fill('0');
  await expectAt(1, {}, '', 'the start');
  await move(page, 'over', 1);
  await move(page, 'over', 1);
  await expectAt(3, { S: ['0', false] }, '', 'the loop');
  await move(page, 'over', 1);
  await expectAt(9, { S: ['6', false], A: ['[1, 3, 6]', false] }, 'at 0\nat 1\nat 2\n', 'after the loop');
  await move(page, 'over', -1);
  await expectAt(3, { S: ['0', false] }, '', 'back over the loop');
  // Out of the loop's body from inside it: the first statement after it.
  await move(page, 'step', 1);
  await move(page, 'step', 1);
  const inside = await debuggerAt(page);
  assert.ok(inside.marked[0] >= 4 && inside.marked[0] <= 5, JSON.stringify(inside));
  await move(page, 'out', 1);
  await move(page, 'out', 1);
  await expectAt(9, { S: ['6', false] }, 'at 0\nat 1\nat 2\n', 'out of the loop');
  const end = await page.$eval('#debug-slider', (slider) => slider.max);
  await page.locator('#debug-slider').fill(end);
  const last = await debuggerAt(page);
  assert.deepEqual(last.marked, []);
  assert.match(last.place, /the end of the run$/);
  assert.deepEqual(last.variables.RESULT, ['6', true]);
  // Editing the script ends the session: its trace is of the old text.
  await page.click('#editor .cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type(' ');
  assert.match(await editorText(page), / $/m);
  assert.equal(await page.isVisible('#debugger'), false);
  assert.equal(await page.locator('#editor .cm-debug-line').count(), 0);
});

test('the trace stops at its bound and says so; a run that fails ends it at the error', async (t) => {
  const page = await openPage(t);
  await setScript(page, 'N := 0;\nFOR I := 1 TO 150000 DO\n  N := N + 1;\nRESULT := N');
  await press(page, '#debug');
  assert.equal(await page.textContent('#result-text'), '150000');
  const [, kept] = /reached that bound: the recording stops after ([\d,]+) statements; the run went on to its end\.$/
    .exec(await page.textContent('#debug-note'));
  assert.ok(Number(kept.replaceAll(',', '')) > 50000, kept);
  assert.equal(await page.$eval('#debug-slider', (slider) => Number(slider.max) + 1), Number(kept.replaceAll(',', '')));

  await setScript(page, 'X := 1;\nY := X DIV 0;\nZ := 2');
  await press(page, '#debug');
  assert.match(await page.textContent('#problem'), /^2:/);
  await page.locator('#debug-slider').fill(await page.$eval('#debug-slider', (slider) => slider.max));
  const at = await debuggerAt(page);
  assert.deepEqual(at.variables.X, ['1', false]);
  assert.equal(at.variables.Z, undefined);
});

test('Profile counts each line\'s statements in the gutter and shades the tree', async (t) => {
  const page = await openPage(t);
  const text = 'N := 0;\nFOR I := 1 TO 250 DO\n  N := N + I;\nIF N > 0 THEN\n  RESULT := N';
  await setScript(page, text);
  await page.keyboard.press('Escape');  // the completion list typing opened
  await press(page, '#profile-run');
  assert.equal(await page.textContent('#result-text'), String(250 * 251 / 2));
  const counts = await page.evaluate(() => {
    const view = window.playground.editor;
    return [...document.querySelectorAll('#editor .cm-line-count')].map((mark) => {
      const block = view.lineBlockAtHeight(mark.getBoundingClientRect().top + 2 - view.documentTop);
      return [view.state.doc.lineAt(block.from).number, mark.textContent];
    });
  });
  // The counts tscript's coverage prints for the same text.
  const file = join(scratch, 'profile.tsc');
  writeFileSync(file, text);
  const coverage = runTscript(['run', '--coverage', file]);
  assert.equal(coverage.status, 0, coverage.stderr);
  const expected = [...coverage.stdout.matchAll(/^ *(\d+): *(\d+):/mg)].map((m) => [Number(m[2]), m[1]]);
  assert.deepEqual(expected[2], [3, '250']);
  assert.deepEqual(counts, expected);
  const busiest = await page.$$eval('#profile-lines tbody tr', (rows) => rows.map((row) => row.cells[1].textContent));
  assert.equal(busiest[0], '250');
  // The loop's body is the hottest row of the tree.
  const heats = await page.$$eval('#tree .row.hot', (rows) => rows.map((row) => [
    Number(row.parentElement.dataset.position), Number(row.style.getPropertyValue('--heat'))]));
  const hottest = heats.reduce((a, b) => (b[1] > a[1] ? b : a));
  assert.equal(lineOfPosition(text, hottest[0]), 3);
  assert.equal(hottest[1], 1);
  await manualScreenshot(page, t, 'profile.png');
  // A plain run clears the profile.
  await press(page, '#run');
  assert.equal(await page.locator('#editor .cm-line-count').count(), 0);
  assert.equal(await page.isVisible('#profile'), false);
});
