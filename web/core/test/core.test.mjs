// The wasm core against the desktop's: the same requests answered by the
// native core (veltrane-core-host, hardware extended arithmetic) byte for
// byte, and the main window's texts as veltrane-calc's line protocol prints
// them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

import { loadCore, coreHost, veltraneCalc } from './load.mjs';
import { requests, setups } from './corpus.mjs';

const core = await loadCore();
const described = core.inputs();
const presets = core.presets();

function run(program, args, input) {
  const r = spawnSync(program, args, { input, encoding: 'utf8', maxBuffer: 1 << 30, env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  assert.equal(r.error, undefined, `${program}: ${r.error}`);
  return r;
}

// Mismatches listed, the first few shown whole.
function assertSame(pairs, what) {
  const wrong = pairs.filter(([got, want]) => got !== want);
  assert.deepEqual(wrong.slice(0, 3).map(([got, want, at]) => ({ at, got, want })), [],
                   `${wrong.length} of ${pairs.length} ${what} differ`);
}

test('every answer is the native core\'s, byte for byte', () => {
  const list = requests(described, presets, { recalculations: 5000 });
  const text = (req) => (typeof req === 'string' ? req : JSON.stringify(req));
  const r = run(coreHost, [], list.map(([fn, req]) => fn + '\t' + text(req) + '\n').join(''));
  assert.equal(r.status, 0, r.stderr);
  const want = r.stdout.split('\n');
  assert.equal(want.pop(), '');
  assert.equal(want.length, list.length);
  assertSame(list.map(([fn, req], i) => [core.callText(fn, text(req)), want[i], fn + ' ' + text(req)]), 'answers');
  // The corpus reaches what it is meant to: results, refusals, documents.
  const answers = want.map((a) => JSON.parse(a));
  const texts = answers.flatMap((a) => (a.results ?? []).filter((t) => t.text !== null));
  console.log(`${list.length} requests, ${texts.length} result texts, ${answers.filter((a) => a.error).length} refusals`);
  assert.ok(texts.length > 80000);
  assert.ok(answers.some((a) => a.problems) && answers.some((a) => a.rows?.length > 0));
  // No number reaches JavaScript as a number: every one is a text.
  const numbers = [];
  const walk = (v, at) => {
    if (typeof v === 'number') numbers.push(at);
    else if (v && typeof v === 'object') for (const [k, x] of Object.entries(v)) walk(x, at + '.' + k);
  };
  answers.forEach((a, i) => walk(a, list[i][0]));
  assert.deepEqual(numbers.slice(0, 5), []);
});

test('the results are the texts veltrane-calc prints for the same lines', () => {
  const names = described.inputs.map((i) => i.name);
  const all = setups(described, presets, 3000, 99);
  const r = run(veltraneCalc, [], all.map((s) => names.map((n) => s[n]).join(' ') + '\n').join(''));
  assert.equal(r.status, 0, r.stderr);
  const lines = r.stdout.split('\n');
  assert.equal(lines.pop(), '');
  assert.equal(lines.length, all.length);
  assertSame(all.map((inputs, i) => {
    const a = core.recalculate({ inputs });
    return [a.results.map((t) => t.text).join('\t'), lines[i], JSON.stringify(inputs)];
  }), 'result lines');
});
