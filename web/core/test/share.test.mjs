// The share format in the wasm core against the desktop's veltrane-calc: a
// garage's export read and written back byte for byte, and hostile files
// refused with the desktop's own message.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { loadCore, coreHost, veltraneCalc } from './load.mjs';
import { inputRanges, random, randomSetup, unitsText } from './corpus.mjs';

const core = await loadCore();
const ranges = inputRanges(core.inputs());
const dir = mkdtempSync(join(tmpdir(), 'veltrane-wasm-share-'));
after(() => rmSync(dir, { recursive: true, force: true }));

function calc(args, input) {
  const r = spawnSync(veltraneCalc, args, {
    input, maxBuffer: 1 << 30,
    env: { ...process.env, LC_ALL: 'C.UTF-8', HOME: dir, XDG_DATA_HOME: join(dir, 'data'), XDG_CONFIG_HOME: join(dir, 'config') },
  });
  assert.equal(r.error, undefined, String(r.error));
  return r;
}

// A document written as text, its numbers as the tokens given.
function documentOf(setups, engines = []) {
  const value = (v) => (typeof v === 'string' ? JSON.stringify(v) : Array.isArray(v) ? '[' + v.map(value).join(', ') + ']' : v.token);
  const object = (o) => '{' + Object.entries(o).map(([k, v]) => JSON.stringify(k) + ': ' + value(v)).join(', ') + '}';
  return `{"format": "veltrane-setups", "version": ${engines.length ? 2 : 1}, "setups": [\n` +
    setups.map(object).join(',\n') + ']' + (engines.length ? ', "engines": [' + engines.map(object).join(',\n') + ']' : '') + '}\n';
}
const token = (t) => ({ token: t });

// Engines of every unit, their numbers written in several ways.
const engineNames = ['.21 bench', 'Bench \u00b2', 'Tuned pipe'];
function sampleEngines() {
  const rnd = random(2702);
  return engineNames.map((name, i) => {
    const points = [];
    for (let rpm = 10000 + 500 * i; rpm <= 40000; rpm += rnd.between(1, 8) * 500)
      points.push([token(String(rpm)), token(rnd.pick(['0.', '1.']) + String(rnd.between(1, 999)).padStart(3, '0'))]);
    const e = { name, notes: i === 1 ? 'line\nand tab\t' : '', unit: ['Nm', 'kgf\u00b7cm', 'W'][i], points };
    if (i !== 2) e.rev_limit = points[points.length - 1][0];
    return e;
  });
}

function sampleSetups(count, withEngines = false) {
  const rnd = random(2701);
  const names = ['Hall 4', 'Carpet \u00e9t\u00e9 \u2014 \u201cdry\u201d', 'Back\\slash "quoted"', '\u{1f3c1} final',
                 'x'.repeat(200), '\u00df\u0130\u03a3'];
  const out = [];
  for (let i = 0; i < count; ++i) {
    const inputs = randomSetup(ranges, rnd);
    const s = { name: i < names.length ? names[i] : `Setup ${i}` };
    if (rnd() & 1) s.car = rnd.pick(['Korvell T1', 'EP \u00fcber', '']);
    if (rnd() & 1) s.track = rnd.pick(['Indoor', 'Outdoor \u2116 2']);
    if (rnd() & 1) s.date = `20${rnd.between(10, 30)}-0${rnd.between(1, 9)}-${rnd.between(10, 28)}`;
    if (rnd() & 1) s.surface = rnd.pick(['carpet', 'asphalt']);
    if (rnd() & 1) s.temperature = token(unitsText(rnd.between(-500, 700), 1));
    if (rnd() & 1) s.notes = rnd.pick(['line one\nline two', 'tab\there', '\u0000 and \u001f escaped', '']);
    if (withEngines && rnd() & 1) s.engine = rnd.pick(engineNames);
    for (const r of ranges) s[r.name] = token(inputs[r.name]);
    out.push(s);
  }
  return out;
}

const fixture = fileURLToPath(new URL('../../../tests/garage/fixtures/version2.json', import.meta.url));
const samples = [['300 setups and 3 engines', () => documentOf(sampleSetups(300, true), sampleEngines()), 300, 3],
                 ['the setups of an older version', () => documentOf(sampleSetups(40)), 40, 0],
                 ['the garage suite\'s document', () => readFileSync(fixture), 2, 1],
                 ['a veltrane-calc answer, named', () => calc(['shift', '--preset', '2', '--format', 'json']).stdout, 1, 0, 'From the tool']];

for (const [what, content, count, engines, name] of samples) test(`a desktop export reads and writes back byte for byte: ${what}`, () => {
  const file = join(dir, 'sample.json');
  writeFileSync(file, content());
  const garage = join(dir, `garage-${count}.sqlite`);
  const imported = calc(['garage', 'import', '--garage', garage, ...(name ? ['--name', name] : []), file]);
  assert.equal(imported.status, 0, String(imported.stderr));
  const exported = calc(['garage', 'export', '--garage', garage]);
  assert.equal(exported.status, 0, String(exported.stderr));
  const desktop = exported.stdout.toString('utf8');
  // What the desktop took from the file, the core takes too (the export
  // lists them by name).
  const byName = (setups) => [...setups].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  assert.deepEqual(byName(core.readShare(readFileSync(file), name).setups), byName(core.readShare(exported.stdout).setups));

  const read = core.readShare(exported.stdout);
  assert.equal(read.error, undefined);
  assert.equal(read.setups.length, count);
  assert.equal(read.engines.length, engines);
  assert.equal(core.writeShare(read).text, desktop);
  // The text read as a string gives the same setups, and the native core the same answer.
  assert.deepEqual(core.readShare(desktop), read);
  const host = spawnSync(coreHost, [], { input: 'readShare\t' + JSON.stringify({ text: desktop }) + '\n', encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.equal(host.stdout, core.callText('readShare', JSON.stringify({ text: desktop })) + '\n');
});

test('an engine the desktop cannot hold is not written', () => {
  const e = core.readShare(documentOf(sampleSetups(1), sampleEngines())).engines[0];
  for (const [change, field] of [[{ unit: 'lb-ft' }, 'unit'], [{ name: '' }, 'name'], [{ points: e.points.slice(0, 1) }, 'points']]) {
    const a = core.writeShare({ setups: [], engines: [{ ...e, ...change }] });
    assert.equal(a.field, field, JSON.stringify(a));
    assert.equal(a.engineNumber, '1');
  }
});

test('a setup the desktop cannot hold is not written', () => {
  const s = core.readShare(documentOf(sampleSetups(1))).setups[0];
  for (const [change, field] of [[{ temperature: '70.1' }, 'temperature'], [{ name: '' }, 'name'],
                                 [{ date: '2025-02-30' }, 'date'], [{ inputs: { ...s.inputs, reartiresize: '85.1' } }, 'reartiresize']]) {
    const a = core.writeShare({ setups: [{ ...s, ...change }] });
    assert.equal(a.field, field, JSON.stringify(a));
    assert.match(a.error, /^Refused: setup 1, field /);
  }
});

const bytes = (s) => Buffer.from(s, 'latin1');
const one = (fields) => documentOf([{ ...sampleSetups(1)[0], ...fields }]);
const hostile = [
  ['not JSON', Buffer.from('{"format": "veltrane-setups", ')],
  ['empty', Buffer.from('')],
  ['a list', Buffer.from('[1, 2]\n')],
  ['not UTF-8 in a name', Buffer.concat([Buffer.from(one({ name: 'AB' }).replace('"AB"', '"A')), bytes('\xff\xfe'), Buffer.from(one({ name: 'AB' }).split('"AB"')[1])])],
  ['a key twice', Buffer.from(one({}).replace('{"name"', '{"car": "a", "car": "b", "name"'))],
  ['nested too deep', Buffer.from('['.repeat(40) + ']'.repeat(40))],
  ['a number past any double', Buffer.from(one({ enginerpm: token('1e400') }))],
  ['an exponent far out', Buffer.from(one({ enginerpm: token('4e999999999999999999') }))],
  ['two decimals on a tyre', Buffer.from(one({ reartiresize: token('61.95') }))],
  ['a tyre as a text', Buffer.from(one({ reartiresize: '61.9' }))],
  ['an engine speed off its step', Buffer.from(one({ enginerpm: token('40001') }))],
  ['a temperature out of range', Buffer.from(one({ temperature: token('-50.1') }))],
  ['a newer version', Buffer.from(one({}).replace('"version": 1', '"version": 3'))],
  ['an unknown field', Buffer.from(one({ colour: 'red' }))],
  ['a field missing', Buffer.from(one({}).replace(/, "klokgear1": [0-9]+/, ''))],
  ['two setups of one name', Buffer.from(documentOf([sampleSetups(1)[0], sampleSetups(1)[0]]))],
  ['an engine whose rpm falls', Buffer.from(documentOf(sampleSetups(1), [{ ...sampleEngines()[0], points: [[token('20000'), token('0.5')], [token('10000'), token('0.6')]] }]))],
  ['an engine of an unknown unit', Buffer.from(documentOf(sampleSetups(1), [{ ...sampleEngines()[0], unit: 'lb-ft' }]))],
  ['two engines of one name', Buffer.from(documentOf(sampleSetups(1), [sampleEngines()[0], sampleEngines()[0]]))],
  ['a byte order mark', Buffer.concat([bytes('\xef\xbb\xbf'), Buffer.from(one({}))])],
];

test('a file the desktop refuses is refused with its message', () => {
  let refused = 0;
  hostile.forEach(([what, content], i) => {
    const file = join(dir, `hostile-${i}.json`);
    writeFileSync(file, content);
    const desktop = calc(['garage', 'import', '--garage', join(dir, `hostile-${i}.sqlite`), '--name', 'Unnamed', file]);
    const wasm = core.readShare(content, 'Unnamed');
    if (desktop.status === 0) {
      assert.equal(wasm.error, undefined, `${what}: the desktop took it, the core says ${wasm.error}`);
      return;
    }
    assert.equal(typeof wasm.error, 'string', `${what}: the desktop refused it (${desktop.stderr}), the core took it`);
    ++refused;
    assert.ok(desktop.stderr.toString('utf8').includes(wasm.error),
              `${what}: the desktop says ${desktop.stderr}, the core ${wasm.error}`);
  });
  // All but the byte order mark, which both skip.
  assert.ok(refused >= hostile.length - 1, `only ${refused} of ${hostile.length} refused`);
});
