// The engine's thread: the library compiled to WebAssembly, answering the
// page's requests one at a time. A running script holds this thread, never
// the page's; the page stops it by ending the worker.
//
// Requests: {id, type: 'check', text} | {id, type: 'run', text, input, maxSteps, mode?}
//           (mode: 'plain', 'debug' or 'profile')
//           | {id, type: 'tree'} | {id, type: 'locate', text, position}
// Messages: {type: 'ready'} | {type: 'output', text} | {type: 'message', text}
//           | {type: 'answer', id, answer} | {type: 'failed', id, reason}
'use strict';

importScripts('playground.js');

// The library's texts are ISO 8859-1: one byte per character. A character
// beyond it becomes '?', so that positions still count the editor's characters.
function toBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    bytes[i] = code < 256 ? code : 63;
  }
  return bytes;
}

function fromBytes(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return text;
}

const RUN_MODES = { plain: 0, debug: 1, profile: 2 };

let engine = null;
let broken = null;

const loading = createPlayground({
  onOutput: (bytes) => postMessage({ type: 'output', text: fromBytes(bytes) }),
  onMessage: (bytes) => postMessage({ type: 'message', text: fromBytes(bytes) }),
}).then((module) => {
  engine = module;
  postMessage({ type: 'ready' });
}, (error) => {
  broken = String(error);
  postMessage({ type: 'failed', id: null, reason: `The engine did not load: ${broken}` });
});

// Calls an engine function with the texts copied into its memory; every
// answer is JSON.
function call(name, texts, numbers = []) {
  const pointers = [];
  try {
    const args = [];
    for (const text of texts) {
      const bytes = toBytes(text);
      const pointer = engine._malloc(bytes.length + 1);
      pointers.push(pointer);
      engine.HEAPU8.set(bytes, pointer);
      args.push(pointer, bytes.length);
    }
    return JSON.parse(engine.UTF8ToString(engine[name](...args, ...numbers)));
  } finally {
    for (const pointer of pointers) engine._free(pointer);
  }
}

onmessage = async ({ data }) => {
  await loading;
  if (broken) return;
  try {
    let answer;
    switch (data.type) {
      case 'check': answer = call('_pg_check', [data.text]); break;
      case 'run': answer = call('_pg_run', [data.text, data.input], [data.maxSteps, RUN_MODES[data.mode ?? 'plain']]); break;
      case 'tree': answer = call('_pg_tree', []); break;
      case 'locate': answer = call('_pg_locate', [data.text], [data.position]); break;
      default: throw new Error(`unknown request ${data.type}`);
    }
    // Memory once grown stays with the module; the page replaces an engine
    // that a script made large.
    postMessage({ type: 'answer', id: data.id, answer, heapBytes: engine.HEAPU8.length });
  } catch (error) {
    // The engine's memory may be in any state now; the page starts a new one.
    broken = error instanceof WebAssembly.Exception ? 'an exception escaped the engine' : String(error);
    postMessage({ type: 'failed', id: data.id, reason: broken });
  }
};
