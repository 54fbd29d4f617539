// The share format in the wasm core against the desktop's veltrane-calc: a
// garage's export read and written back byte for byte, and hostile files
// refused with the desktop's own message.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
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
function documentOf(setups) {
  const member = ([k, v]) => JSON.stringify(k) + ': ' + (typeof v === 'string' ? JSON.stringify(v) : v.token);
  return '{"format": "veltrane-setups", "version": 1, "setups": [\n' +
    setups.map((s) => '{' + Object.entries(s).map(member).join(', ') + '}').join(',\n') + ']}\n';
}
const token = (t) => ({ token: t });

function sampleSetups(count) {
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
    for (const r of ranges) s[r.name] = token(inputs[r.name]);
    out.push(s);
  }
  return out;
}

test('a desktop export reads and writes back byte for byte', () => {
  const file = join(dir, 'sample.json');
  writeFileSync(file, documentOf(sampleSetups(300)));
  const garage = join(dir, 'garage.sqlite');
  const imported = calc(['garage', 'import', '--garage', garage, file]);
  assert.equal(imported.status, 0, String(imported.stderr));
  const exported = calc(['garage', 'export', '--garage', garage]);
  assert.equal(exported.status, 0, String(exported.stderr));
  const desktop = exported.stdout.toString('utf8');

  const read = core.readShare(exported.stdout);
  assert.equal(read.error, undefined);
  assert.equal(read.setups.length, 300);
  assert.equal(core.writeShare({ setups: read.setups }).text, desktop);
  // The text read as a string gives the same setups, and the native core the same answer.
  assert.deepEqual(core.readShare(desktop), read);
  const host = spawnSync(coreHost, [], { input: 'readShare\t' + JSON.stringify({ text: desktop }) + '\n', encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.equal(host.stdout, core.callText('readShare', JSON.stringify({ text: desktop })) + '\n');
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
