// Figures of the page's core (printed, never asserted): the calculator's
// recalculation and four-pulley solve in wasm under Node against the
// desktop's (bench_core, the same program built both ways); the page's
// calls, JSON in and out included, against the same functions natively
// (veltrane-core-host --time); the time from the module's bytes to a
// computing core; the download's size gzipped. Goals: a recalculation
// within 10x the desktop core, the solve under 5 ms. Wall-clock times on a
// possibly shared machine: the load average is printed beside them.
//   node bench/wasm-core.mjs   (VELTRANE_WASM_DIR, VELTRANE_NATIVE_BUILD as for the tests)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadavg } from 'node:os';
import { gzipSync } from 'node:zlib';
import { performance } from 'node:perf_hooks';

import { loadCore, wasmDir, coreHost, nativeBuild } from '../web/core/test/load.mjs';

function figures(program, args) {
  const r = spawnSync(program, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${program}: ${r.stderr}`);
  return Object.fromEntries(r.stdout.trim().split('\n').map((l) => l.split('\t')).map(([k, v]) => [k, Number.parseFloat(v)]));
}
const desktopCore = figures(join(nativeBuild, 'bench', 'bench_core'), []);
const wasmCore = figures(process.execPath, [join(wasmDir, '..', 'bench', 'bench_core.js')]);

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
console.log('the calculator alone (bench_core):');
for (const k of ['recalculate', 'solve'])
  console.log(`  ${k.padEnd(12)} wasm ${wasmCore[k].toFixed(1).padStart(9)} us   desktop ${desktopCore[k].toFixed(1).padStart(9)} us   ${(wasmCore[k] / desktopCore[k]).toFixed(1)}x`);
console.log(`core ready ${ready.toFixed(1)} ms from reading its two files (compile and instantiate)`);
console.log('the page\'s calls, JSON texts in and out:');
for (const [fn, req, n] of cases) {
  const w = wasmMicros(fn, JSON.stringify(req), n);
  console.log(`  ${fn.padEnd(12)} wasm ${w.toFixed(1).padStart(9)} us   native ${native[fn].toFixed(1).padStart(9)} us   ${(w / native[fn]).toFixed(1)}x`);
}
let total = 0;
for (const name of ['veltrane-core.wasm', 'veltrane-core.js']) {
  const bytes = readFileSync(join(wasmDir, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${name.padEnd(20)} ${String(bytes.length).padStart(8)} bytes, ${String(gz).padStart(7)} gzipped`);
}
console.log(`${'together'.padEnd(20)} ${String(total).padStart(24)} gzipped`);
