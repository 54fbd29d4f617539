// The workbench documents of the page's core against veltrane-calc's JSON
// answers for the same setups and choices: the same columns, the same rows
// in the same order (their whole counts and sentences compared; the other
// numbers the tool writes with every digit, the core rounded for reading),
// the same counts and notes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

import { loadCore, veltraneCalc } from './load.mjs';
import { inputRanges, random, randomSetup } from './corpus.mjs';

const core = await loadCore();
const described = core.inputs();
const names = described.inputs.map((i) => i.name);
const presets = core.presets().presets;

// The tool's answer, or its refusal's message.
function tool(args) {
  const r = spawnSync(veltraneCalc, [...args, '--format', 'json'], { encoding: 'utf8', maxBuffer: 1 << 28, env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  assert.equal(r.error, undefined, String(r.error));
  return r.status === 0 ? JSON.parse(r.stdout) : { refused: r.stderr };
}
let refusals = 0, compared = 0;
after(() => console.log(`${compared} documents compared row for row, ${refusals} refused alike`));

// Setups both ways: the presets (the tool's --preset) and random lines.
const rnd = random(2727);
const ranges = inputRanges(described);
const setups = presets.map((p, i) => ({
  args: ['--preset', String(i + 1)],
  inputs: Object.fromEntries(names.map((n) => [n, p.values[n] ?? described.inputs.find((x) => x.name === n).default])),
}));
for (let i = 0; i < 15; ++i) {
  const inputs = randomSetup(ranges, rnd);
  setups.push({ args: ['--line', names.map((n) => inputs[n]).join(' ')], inputs });
}

const whole = new Set(['clutch_bell', 'spur_gear', 'engine_rpm', 'shift_rpm', 'frontpulley', 'innercrossover',
                       'outercrossover', 'side_pulley_rear', 'mid_pulley_rear', 'pulley_rear', 'drive']);

function assertSameDocument(answer, json, what) {
  if (json.refused !== undefined) {
    // Refused alike, in the same words.
    assert.equal(typeof answer.error, 'string', `${what}: the tool refused (${json.refused}), the core answered`);
    assert.ok(json.refused.includes(answer.error), `${what}: the tool says ${json.refused}, the core ${answer.error}`);
    ++refusals;
    return;
  }
  assert.equal(answer.error, undefined, `${what}: ${answer.error}`);
  ++compared;
  assert.equal(answer.rows.length, json.rows.length, what);
  if (json.rows.length > 0)
    assert.deepEqual(answer.columns.map((c) => c.name), Object.keys(json.rows[0]), what);
  const cells = (rows, pick) => rows.map((r) => answer.columns.filter((c) => whole.has(c.name)).map((c) => pick(r, c)));
  assert.deepEqual(cells(answer.rows, (r, c) => r[answer.columns.indexOf(c)]), cells(json.rows, (r, c) => String(r[c.name])), what);
  assert.deepEqual(answer.notes, json.notes ?? [], what);
  for (const e of answer.extras.filter((x) => x.name in json))
    assert.equal(e.text, String(json[e.name]), `${what}: ${e.name}`);
}

test('gear tables are veltrane-calc\'s, row for row', () => {
  const variants = [
    [[], {}],
    [['--near', 'rear_rollout_mm=40'], { near: { column: 'rear_rollout_mm', value: '40' } }],
    [['--near', 'top_speed_mph=60.5', '--mph'], { near: { column: 'top_speed_mph', value: '60.5' }, unit: 'mph' }],
    [['--near', 'front_rollout_mm=35.25', '--limit', '12'], { near: { column: 'front_rollout_mm', value: '35.25' }, limit: '12' }],
    [['--gear', '1st', '--shift-rpm', '38000', '--sort', 'ratio_gap', '--descending'],
     { slot: 'first', shiftRpm: '38000', sort: 'ratio_gap', descending: true }],
    [['--gear', '2nd', '--sort', 'rpm_after_shift'], { slot: 'second', sort: 'rpm_after_shift' }],
    [['--clutch', '16-19', '--spur', '44,48,52', '--sort', 'top_speed_kmh'], { clutchBells: '16-19', spurGears: '44,48,52', sort: 'top_speed_kmh' }],
  ];
  for (const s of setups)
    for (const [args, choices] of variants)
      assertSameDocument(core.gearTable({ inputs: s.inputs, ...choices }), tool(['table', ...s.args, ...args]),
                         `table ${[...s.args, ...args].join(' ')}`);
});

test('shifts and pulley solutions are veltrane-calc\'s, row for row', () => {
  for (const s of setups) {
    for (const [args, choices] of [[['--shift-rpm', '38000'], { shiftRpm: '38000' }], [['--mph'], { unit: 'mph' }]])
      assertSameDocument(core.shift({ inputs: s.inputs, ...choices }), tool(['shift', ...s.args, ...args]),
                         `shift ${[...s.args, ...args].join(' ')}`);
    const variants = [
      [['--vary', 'frontpulley=30-40,pulley_rear', '--want', '2'], { vary: [{ pulley: 'frontpulley', values: '30-40' }, { pulley: 'pulley_rear', values: '5-80' }], want: '2' }],
      [['--vary', 'innercrossover,side_pulley_rear=15-25', '--want', '-3.5', '--tolerance', '0.5', '--limit', '40'],
       { vary: [{ pulley: 'innercrossover', values: '5-80' }, { pulley: 'side_pulley_rear', values: '15-25' }], want: '-3.5', tolerance: '0.5', limit: '40' }],
      [['--vary', 'mid_pulley_rear,pulley_rear,outercrossover', '--want', '1', '--keep-gearing'],
       { vary: ['mid_pulley_rear', 'pulley_rear', 'outercrossover'].map((p) => ({ pulley: p, values: '5-80' })), want: '1', keepGearing: true }],
    ];
    for (const [args, choices] of variants)
      assertSameDocument(core.solve({ inputs: s.inputs, ...choices }), tool(['solve', ...s.args, ...args]),
                         `solve ${[...s.args, ...args].join(' ')}`);
  }
});
