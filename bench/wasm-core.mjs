// Figures of the page's core (printed, never asserted): one recalculation
// and the four-pulley solve in Node against the same functions natively
// (veltrane-core-host --time), the time from the module's bytes to a
// computing core, and the download's size gzipped. Goals: a recalculation
// within 10x the native core, the solve under 5 ms. Wall-clock times on a
// possibly shared machine: the load average is printed beside them.
//   node bench/wasm-core.mjs   (VELTRANE_WASM_DIR, VELTRANE_NATIVE_BUILD as for the tests)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadavg } from 'node:os';
import { gzipSync } from 'node:zlib';
import { performance } from 'node:perf_hooks';

import { loadCore, wasmDir, coreHost } from '../web/core/test/load.mjs';

const started = performance.now();
const core = await loadCore();
const ready = performance.now() - started;

const inputs = Object.fromEntries(core.inputs().inputs.map((i) => [i.name, i.default]));
const cases = [
  ['recalculate', { inputs }, 20000],
  ['gearTable', { inputs, near: { column: 'rear_rollout_mm', value: '40.00' } }, 200],
  ['shift', { inputs, shiftRpm: '38000' }, 2000],
  ['solve', { inputs, want: '2', vary: ['frontpulley', 'innercrossover', 'outercrossover', 'pulley_rear'].map((p) => ({ pulley: p, values: '5-80' })) }, 100],
];

function wasmMicros(fn, text, n) {
  for (let i = 0; i < Math.min(n, 50); ++i) core.callText(fn, text); // warm up the JIT
  const t0 = performance.now();
  for (let i = 0; i < n; ++i) core.callText(fn, text);
  return ((performance.now() - t0) * 1000) / n;
}

const native = {};
for (const [fn, req, n] of cases) {
  const r = spawnSync(coreHost, ['--time', String(n)], { input: fn + '\t' + JSON.stringify(req) + '\n', encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${coreHost}: ${r.stderr}`);
  native[fn] = Number.parseFloat(r.stdout.split('\t')[1]);
}

console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
console.log(`core ready ${ready.toFixed(1)} ms after its bytes (compile, instantiate, first answer not included)`);
for (const [fn, req, n] of cases) {
  const w = wasmMicros(fn, JSON.stringify(req), n);
  console.log(`${fn.padEnd(12)} wasm ${w.toFixed(1).padStart(9)} us   native ${native[fn].toFixed(1).padStart(9)} us   ${(w / native[fn]).toFixed(1)}x`);
}
let total = 0;
for (const name of ['veltrane-core.wasm', 'veltrane-core.js']) {
  const bytes = readFileSync(join(wasmDir, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${name.padEnd(20)} ${String(bytes.length).padStart(8)} bytes, ${String(gz).padStart(7)} gzipped`);
}
console.log(`${'together'.padEnd(20)} ${String(total).padStart(24)} gzipped`);
