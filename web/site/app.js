// The playground page: the editor, the buttons and the panes, wired to the
// engine worker. Everything the page shows about a script (its errors and
// their places, its tree, its output and results) comes from the library.

import { examples } from 'playground:examples';
import { Memo } from './editor.js';
import { TreeView } from './tree.js';
import { EngineClient } from './engine.js';
import { OutputPane } from './output.js';
import { loadStored, store, shareAddress, loadShared } from './saved.js';
import { DebugPanel } from './debug-panel.js';
import { ProfileView } from './profile.js';

const $ = (id) => document.getElementById(id);
const ui = {
  example: $('example'), run: $('run'), check: $('check'), stop: $('stop'), maxSteps: $('max-steps'),
  status: $('status'), output: $('output'), problem: $('problem'), result: $('result'),
  variables: $('variables'), variablesBox: $('variables-box'), treeNote: $('tree-note'), input: $('input'),
  notes: $('notes'), share: $('share'), debug: $('debug'), profile: $('profile-run'),
};

// What tests and curious users can read: when the engine first became ready,
// and the editor's view.
window.playground = { readyMs: null, readyAt: null, editor: null };

const memo = new Memo($('editor'), {
  keys: { run: () => run(), check: () => check() },
  onCaret: ({ line, col }) => { $('caret-place').textContent = `${line}:${col}`; },
  onChange: () => {
    tree.markStale();
    debugPanel.close();
    profileView.clear();
    keep();
  },
});
window.playground.editor = memo.view;
const tree = new TreeView($('tree'), selectPosition);
const output = new OutputPane(ui.output);
const debugPanel = new DebugPanel(
  { bar: $('debugger'), buttons: $('debug-moves'), slider: $('debug-slider'), place: $('debug-place'), note: $('debug-note') },
  {
    memo,
    tree,
    showOutput(text) {
      output.clear();
      output.append(text);
    },
    showVariables: (variables) => showVariables(variables, { open: true }),
  });
const profileView = new ProfileView($('profile'), { memo, tree, onLine: (line) => memo.select(line, 1) });
// While a Debug run goes, what it writes is kept too: the debugger shows it
// up to each statement.
let recordedOutput = null;
let busy = false;
let treeSource = null;  // the text the tree shown was compiled from
let lastError = null;
let runStarted = 0;
let startNote = '';  // what the page has to say about how it opened

const engine = new EngineClient({
  onReady(ms) {
    const first = window.playground.readyMs === null;
    window.playground.readyMs ??= ms;
    window.playground.readyAt ??= performance.now();
    setState('ready', `Engine ready (${Math.round(ms)} ms)`);
    if (first) check().then(() => { if (startNote) appendOutput(startNote, 'note'); });
  },
  onOutput: (text) => {
    if (recordedOutput !== null) recordedOutput += text;
    appendOutput(text);
  },
  onMessage: (text) => appendOutput(`${text}\n`, 'message'),
  onFailed(reason) {
    busy = false;
    appendOutput(`The engine failed and was restarted: ${reason}\n`, 'note');
    setState('loading', 'Restarting the engine\u2026');
  },
});

function setState(state, status) {
  document.body.dataset.state = state;
  ui.status.textContent = status;
  const ready = state === 'ready';
  ui.run.disabled = !ready;
  ui.check.disabled = !ready;
  ui.debug.disabled = !ready;
  ui.profile.disabled = !ready;
  ui.stop.disabled = state !== 'running' && state !== 'checking';
}

// ---------------------------------------------------------------------------
// Panes

function appendOutput(text, className) {
  output.append(text, className);
}

function clearResults() {
  output.clear();
  ui.problem.hidden = true;
  ui.problem.textContent = '';
  ui.result.hidden = true;
  ui.result.replaceChildren();
  ui.variables.replaceChildren();
  ui.variablesBox.hidden = true;
  ui.notes.replaceChildren();
  ui.notes.hidden = true;
  lastError = null;
  memo.markProblems([]);
  debugPanel.close();
  profileView.clear();
}

// Hints below an error and warnings, as the library gives them.
function addNote(text, kind) {
  const item = document.createElement('li');
  item.className = kind;
  item.textContent = text;
  ui.notes.append(item);
  ui.notes.hidden = false;
}

function showWarnings(warnings = []) {
  for (const warning of warnings) addNote(`${errorText(warning)}`, 'warning');
  return warnings.map((w) => ({ ...w, severity: 'warning' }));
}

function errorText(error) {
  return error.line > 0 ? `${error.line}:${error.col}: ${error.message}` : error.message;
}

function showProblem(error) {
  lastError = error;
  ui.problem.className = 'problem';
  ui.problem.dataset.kind = error.kind;
  ui.problem.textContent = errorText(error);
  ui.problem.title = error.line > 0 ? 'Click to put the caret there again' : '';
  ui.problem.hidden = false;
  const hints = error.hints ?? [];
  for (const hint of hints) addNote(`hint: ${hint}`, 'hint');
  if (error.line > 0) {
    const message = [error.message, ...hints.map((h) => `hint: ${h}`)].join('\n');
    memo.markProblems([{ line: error.line, col: error.col, severity: 'error', message }]);
    memo.select(error.line, error.col);
  }
}

function showFine(text) {
  ui.problem.className = 'problem fine';
  delete ui.problem.dataset.kind;
  ui.problem.textContent = text;
  ui.problem.hidden = false;
}

function showResult(result) {
  ui.result.replaceChildren();
  const label = document.createElement('b');
  label.textContent = 'RESULT ';
  ui.result.append(label);
  if (result) {
    const value = document.createElement('span');
    value.id = 'result-text';
    value.textContent = result.text;
    const type = document.createElement('span');
    type.className = 'muted';
    type.textContent = `  (${result.type})`;
    ui.result.append(value, type);
  } else {
    const none = document.createElement('span');
    none.className = 'muted';
    none.textContent = 'holds no value';
    ui.result.append(none);
  }
  ui.result.hidden = false;
}

// variables: [{name, type?, text, changed?}]; open: unfold the pane (the
// debugger's values matter at every step).
function showVariables(variables, { open = false } = {}) {
  ui.variables.replaceChildren();
  ui.variablesBox.hidden = variables.length === 0 && !open;
  if (open) ui.variablesBox.open = true;
  for (const variable of variables) {
    const row = ui.variables.insertRow();
    row.dataset.name = variable.name;
    if (variable.changed) row.className = 'changed';
    row.insertCell().textContent = variable.name;
    const type = row.insertCell();
    type.className = 'type';
    type.textContent = variable.type ?? '';
    row.insertCell().textContent = variable.text;
  }
}

function clearTree(note) {
  treeSource = null;
  tree.clear(note);
  ui.treeNote.textContent = '';
}

function showTree(answer, source) {
  if (answer.error) {
    clearTree(errorText(answer.error));
    return;
  }
  treeSource = source;
  tree.show(answer);
  ui.treeNote.textContent = answer.total > answer.nodes.length
    ? `first ${answer.nodes.length} of ${answer.total} nodes`
    : `${answer.total} nodes`;
}

// ---------------------------------------------------------------------------
// Actions

async function perform(kind, request, fields, done) {
  if (busy || !engine.ready) return;
  busy = true;
  clearResults();
  runStarted = performance.now();
  setState(kind === 'run' ? 'running' : 'checking', kind === 'run' ? 'Running\u2026' : 'Checking\u2026');
  try {
    const answer = await engine.request(request, fields);
    busy = false;
    setState('ready', done(answer, performance.now() - runStarted));
  } catch (error) {
    busy = false;
    if (error.message === 'stopped') {
      const seconds = ((performance.now() - runStarted) / 1000).toFixed(1);
      appendOutput(`\nStopped after ${seconds} s.\n`, 'note');
    }
  }
}

// mode: 'plain'; 'debug', recorded for the debugger; 'profile', counted.
function run(mode = 'plain') {
  const maxSteps = Math.max(0, Math.floor(Number(ui.maxSteps.value) || 0));
  const text = memo.text;
  recordedOutput = mode === 'debug' ? '' : null;
  return perform('run', 'run', { text, input: ui.input.value, maxSteps, mode }, (answer, ms) => {
    const written = recordedOutput;
    recordedOutput = null;
    const warnings = showWarnings(answer.warnings);
    if (answer.ok) {
      showResult(answer.result);
      memo.markProblems(warnings);
    } else {
      showProblem(answer.error);
    }
    showVariables(answer.variables);
    if (answer.tree) showTree(answer.tree, text);
    else clearTree('The script does not compile.');
    if (answer.trace) debugPanel.open(answer.trace, written ?? '');
    if (answer.profile) profileView.show(answer.profile, text);
    return `${answer.ok ? 'Ran' : 'Failed'} in ${Math.round(ms)} ms${answer.trace ? '; debugging the recording' : ''}`;
  });
}

function check() {
  const text = memo.text;
  return perform('check', 'check', { text }, (answer) => {
    if (answer.ok) {
      showFine(answer.warnings.length ? 'No errors; see the warnings.' : 'No errors.');
      memo.markProblems(showWarnings(answer.warnings));
      showTree(answer.tree, text);
    } else {
      showProblem(answer.error);
      clearTree('The script does not compile.');
    }
    return answer.ok ? 'Compiled' : 'Does not compile';
  });
}

function stop() {
  if (ui.stop.disabled) return;
  setState('loading', 'Stopping\u2026');
  engine.stop();
}

// A tree node's position as a selection in the editor: the library turns the
// position in the text the tree was compiled from into a line and a column;
// the selection spans the token there.
async function selectPosition(position) {
  if (position < 1 || busy || !engine.ready || treeSource === null) return;
  let place;
  try {
    place = await engine.request('locate', { text: treeSource, position });
  } catch {
    return;  // the engine was stopped meanwhile
  }
  if (place.line < 1) return;
  memo.select(place.line, place.col, memo.tokenLength(memo.offsetOf(place.line, place.col)));
}

function loadScript({ text, input }) {
  memo.text = text;
  ui.input.value = input;
  clearResults();
  clearTree('Press Check or Run to see the compiled tree.');
  if (engine.ready) check();
}

function loadExample(name) {
  const example = examples.find((e) => e.name === name) ?? examples[0];
  if (example) loadScript(example);
}

function keep() {
  store({ text: memo.text, input: ui.input.value });
}

async function share() {
  const address = await shareAddress({ text: memo.text, input: ui.input.value });
  history.replaceState(null, '', address);
  try {
    await navigator.clipboard.writeText(address);
    ui.status.textContent = 'The address now holds the script; copied';
  } catch {
    ui.status.textContent = 'The address now holds the script';
  }
}

// A shared address wins over what was kept; the first start shows an example.
async function loadFirst() {
  try {
    const shared = await loadShared();
    if (shared) {
      loadScript(shared);
      keep();
      return;
    }
  } catch {
    startNote = 'The address holds no script that can be read; the script kept last is shown.\n';
  }
  const stored = loadStored();
  if (stored) loadScript(stored);
  else loadExample(ui.example.value);
}

// ---------------------------------------------------------------------------
// Wiring

for (const example of examples) ui.example.add(new Option(`${example.name}.tsc`, example.name));
ui.example.value = examples.some((e) => e.name === 'primes') ? 'primes' : examples[0]?.name;
ui.example.addEventListener('change', () => loadExample(ui.example.value));
ui.run.addEventListener('click', () => run());
ui.debug.addEventListener('click', () => run('debug'));
ui.profile.addEventListener('click', () => run('profile'));
$('debug-close').addEventListener('click', () => debugPanel.close());
ui.check.addEventListener('click', check);
ui.stop.addEventListener('click', stop);
ui.share.addEventListener('click', share);
ui.input.addEventListener('input', keep);
window.addEventListener('hashchange', () => loadFirst());
ui.problem.addEventListener('click', () => {
  if (lastError?.line > 0) memo.select(lastError.line, lastError.col);
});
$('expand-all').addEventListener('click', () => tree.expandAll(true));
$('collapse-all').addEventListener('click', () => tree.expandAll(false));
document.addEventListener('keydown', (event) => {
  // The editor takes its own keys; these work anywhere else on the page.
  if (event.defaultPrevented) return;
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    if (event.shiftKey) check();
    else run();
  } else if (event.key === 'Escape' && !ui.stop.disabled) {
    stop();
  } else if (event.key === 'F5' && !ui.debug.disabled) {
    event.preventDefault();
    run('debug');
  }
});

loadFirst();
