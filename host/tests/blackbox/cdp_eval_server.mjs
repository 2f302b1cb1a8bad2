// page_eval's evaluations, for the whole test, in one process: a node start for every poll of a
// wait loop took most of a core while a test waited on the page.
// usage: node --experimental-websocket cdp_eval_server.mjs PORT_FILE TEST_PID
// Writes its loopback port to PORT_FILE and ends with the test. A request is one connection:
// "CDP_PORT TIMEOUT_SECONDS BYTES\n", then BYTES of the expression; the answer is one line, the
// JSON cdp_eval.mjs prints, or "!" and the reason no page could be asked.
import { createServer } from 'node:net';
import { renameSync, writeFileSync } from 'node:fs';
import { evaluateInPage } from './cdp_evaluate.mjs';

const [portFile, testPid] = process.argv.slice(2);

function answer(socket, line) {
  socket.end(`${line.replace(/\n/g, ' ')}\n`);
}

const server = createServer((socket) => {
  let buffered = Buffer.alloc(0);
  let request = null;
  socket.on('error', () => socket.destroy());
  socket.on('data', (chunk) => {
    if (request) return;
    buffered = Buffer.concat([buffered, chunk]);
    const end = buffered.indexOf(10);
    if (end < 0) return;
    const [cdpPort, timeout, bytes] = buffered.subarray(0, end).toString().split(' ');
    const size = Number(bytes);
    if (!/^\d+$/.test(cdpPort ?? '') || !Number.isFinite(size)) {
      request = 'bad';
      answer(socket, '!a request is "CDP_PORT TIMEOUT BYTES" and the expression');
      return;
    }
    if (buffered.length - end - 1 < size) return;
    request = buffered.subarray(end + 1, end + 1 + size).toString();
    evaluateInPage(cdpPort, request, timeout).then(
      (reply) => answer(socket, JSON.stringify(reply)),
      (error) => answer(socket, `!${error?.message ?? error}`),
    );
  });
});

server.listen(0, '127.0.0.1', () => {
  writeFileSync(`${portFile}.tmp`, String(server.address().port));
  renameSync(`${portFile}.tmp`, portFile);
});
// A test that ends without its cleanup (SIGKILL) must not leave this behind.
setInterval(() => {
  try { process.kill(Number(testPid), 0); } catch { process.exit(0); }
}, 1000).unref();
