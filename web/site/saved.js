// Where a script outlives the page: the browser's local storage, kept as the
// text changes, and a shared address, which carries the script and its
// input in the fragment (#s=...), deflated and in base64url. Nothing is
// sent anywhere: a fragment never reaches the server.

const STORAGE_KEY = 'script-playground';
const FRAGMENT = /^#s=([A-Za-z0-9_-]+)$/;

// {text, input} kept last, or null.
export function loadStored() {
  try {
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? 'null');
    return typeof saved?.text === 'string' ? { text: saved.text, input: String(saved.input ?? '') } : null;
  } catch {
    return null;  // storage refused (private mode) or a foreign value
  }
}

export function store(script) {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(script));
  } catch {
    // full or refused: the page goes on without it
  }
}

async function pipe(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The address that opens the page with this script.
export async function shareAddress(script) {
  const json = new TextEncoder().encode(JSON.stringify({ text: script.text, input: script.input }));
  const packed = await pipe(json, new CompressionStream('deflate-raw'));
  const url = new URL(location.href);
  url.hash = `s=${toBase64Url(packed)}`;
  return url.href;
}

// The script of the address's fragment: {text, input}, null when it has
// none; throws when it has one that cannot be read.
export async function loadShared(hash = location.hash) {
  const match = FRAGMENT.exec(hash);
  if (!match) return null;
  const json = await pipe(fromBase64Url(match[1]), new DecompressionStream('deflate-raw'));
  const shared = JSON.parse(new TextDecoder().decode(json));
  if (typeof shared?.text !== 'string') throw new Error('no script in the address');
  return { text: shared.text, input: String(shared.input ?? '') };
}
