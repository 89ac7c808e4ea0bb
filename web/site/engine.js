// The page's side of the engine worker: requests as promises, output as
// callbacks, and Stop, which ends the worker and starts a fresh one.

// An engine whose memory grew beyond this is replaced after its answer.
const MAX_HEAP_BYTES = 256 * 1024 * 1024;

export class EngineClient {
  constructor({ onReady, onOutput, onMessage, onFailed }) {
    this.handlers = { onReady, onOutput, onMessage, onFailed };
    this.pending = new Map();
    this.nextId = 1;
    this.start();
  }

  start() {
    this.ready = false;
    this.startedAt = performance.now();
    this.worker = new Worker('worker.js');
    this.worker.onmessage = ({ data }) => this.receive(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(null, event.message || 'the engine worker failed');
    };
  }

  receive(data) {
    switch (data.type) {
      case 'ready':
        this.ready = true;
        this.handlers.onReady(performance.now() - this.startedAt);
        break;
      case 'output': this.handlers.onOutput(data.text); break;
      case 'message': this.handlers.onMessage(data.text); break;
      case 'answer': {
        const request = this.pending.get(data.id);
        this.pending.delete(data.id);
        request?.resolve(data.answer);
        if (data.heapBytes > MAX_HEAP_BYTES && this.pending.size === 0) this.restart();
        break;
      }
      case 'failed': this.fail(data.id, data.reason); break;
    }
  }

  // A failed engine is replaced; what was asked of it is rejected.
  fail(id, reason) {
    this.reject(reason);
    this.handlers.onFailed(reason);
    this.restart();
  }

  reject(reason) {
    for (const request of this.pending.values()) request.reject(new Error(reason));
    this.pending.clear();
  }

  request(type, fields = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, type, ...fields });
    });
  }

  // Ends whatever the engine is doing at once.
  stop() {
    this.reject('stopped');
    this.restart();
  }

  restart() {
    this.worker.terminate();
    this.start();
  }
}
