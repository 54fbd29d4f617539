// The requests the wasm core is held to the native core with: random setups
// over the inputs' whole ranges, their corners, the presets, malformed and
// out-of-range inputs, and the workbench documents and the share format on
// a sample of them. Deterministic: the same seed gives the same requests.
// Values are made as whole stored units (integers) and written as texts.

export function random(seed) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (t ^ (t >>> 14)) >>> 0;
  };
  // A whole number from lo to hi inclusive.
  next.between = (lo, hi) => lo + (next() % (hi - lo + 1));
  next.pick = (list) => list[next() % list.length];
  return next;
}

// "619" with one decimal -> "61.9", "-5" -> "-0.5".
export function unitsText(units, decimals) {
  if (decimals === 0) return String(units);
  const sign = units < 0 ? '-' : '';
  const digits = String(Math.abs(units)).padStart(decimals + 1, '0');
  return sign + digits.slice(0, -decimals) + '.' + digits.slice(-decimals);
}

function units(text) {
  const negative = text.startsWith('-');
  const v = Number.parseInt(text.replace('-', '').replace('.', ''), 10);
  return negative ? -v : v;
}

// Each input's range in stored units, from the core's own description.
export function inputRanges(described) {
  return described.inputs.map((i) => ({
    name: i.name,
    decimals: Number.parseInt(i.decimals, 10),
    minimum: units(i.minimum),
    maximum: units(i.maximum),
    step: units(i.step),
  }));
}

function setupOf(ranges, pick, separator = '.') {
  const inputs = {};
  for (const r of ranges) inputs[r.name] = unitsText(pick(r), r.decimals).replace('.', separator);
  return inputs;
}

export function randomSetup(ranges, rnd) {
  return setupOf(ranges, (r) => r.minimum + r.step * rnd.between(0, (r.maximum - r.minimum) / r.step));
}

// Setups in the order of the table below: random, corners, presets.
export function setups(described, presets, count, seed) {
  const ranges = inputRanges(described);
  const rnd = random(seed);
  const out = [];
  for (let i = 0; i < count; ++i) out.push(randomSetup(ranges, rnd));
  for (let i = 0; i < 200; ++i) out.push(setupOf(ranges, (r) => (rnd() & 1 ? r.maximum : r.minimum)));
  for (const p of presets.presets)
    for (const rpm of ['10000', '40000', '60000'])
      for (const want of ['-25', '0', '25'])
        out.push({ ...randomSetup(ranges, rnd), ...p.values, enginerpm: rpm, reardrive_button: want });
  return out;
}

// Inputs the core must refuse: out of range, off the step, not numbers.
export function badSetups(described, seed) {
  const ranges = inputRanges(described);
  const rnd = random(seed);
  const out = [];
  for (const r of ranges) {
    const bad = [unitsText(r.minimum - r.step, r.decimals), unitsText(r.maximum + r.step, r.decimals), '', 'x',
                 '1e3', ' 40', '99999999999999', r.decimals ? '61.95' : '20.5'];
    if (r.step > 1) bad.push(String(r.minimum + 1));
    for (const b of bad) out.push({ ...randomSetup(ranges, rnd), [r.name]: b });
  }
  return out;
}

// [function, request] pairs; a request given as a text is sent as it is.
export function requests(described, presets, { recalculations = 2000, documents = 60, seed = 27 } = {}) {
  const all = setups(described, presets, recalculations, seed);
  const ranges = inputRanges(described);
  const rnd = random(seed + 1);
  const out = [];
  for (const inputs of all) out.push(['recalculate', { inputs }]);
  for (const inputs of badSetups(described, seed + 2)) out.push(['recalculate', { inputs }]);
  // The user's decimal separator, also one of several bytes.
  for (const sep of [',', '\u066b'])
    for (let i = 0; i < 50; ++i)
      out.push(['recalculate', { inputs: setupOf(ranges, (r) => r.minimum + r.step * rnd.between(0, (r.maximum - r.minimum) / r.step), sep), decimalSeparator: sep }]);

  const sample = () => all[rnd.between(0, all.length - 1)];
  const unit = () => rnd.pick(['kmh', 'mph']);
  const near = ['rear_rollout_mm', 'front_rollout_mm', 'top_speed'];
  const sorts = ['clutch_bell', 'gearbox_ratio', 'rear_final_ratio', 'front_rollout_mm', 'top_speed', 'ratio_gap'];
  for (let i = 0; i < documents; ++i) {
    const u = unit();
    const req = { inputs: sample(), unit: u, described: 'Setup ' + i };
    const kind = i % 4;
    if (kind === 1) req.near = { column: rnd.pick(near).replace('top_speed', 'top_speed_' + u), value: unitsText(rnd.between(1000, 20000), 2) };
    if (kind === 2) {
      req.slot = rnd.pick(['first', 'second']);
      if (rnd() & 1) req.shiftRpm = String(rnd.between(20, 120) * 500);
      req.sort = rnd.pick(sorts).replace('top_speed', 'top_speed_' + u);
      req.descending = (rnd() & 1) === 1;
    }
    if (kind === 3) {
      req.clutchBells = rnd.pick(['16,17,19', '10-25', '12-14,20', '18']);
      req.spurGears = rnd.pick(['44-48', '35,60', '50']);
      req.limit = String(rnd.between(1, 30));
    }
    out.push(['gearTable', req]);
    out.push(['shift', { inputs: sample(), unit: u, shiftRpm: String(rnd.between(20, 120) * 500) }]);
  }
  // Refused tables: a column the table lacks, lists out of range.
  out.push(['gearTable', { inputs: all[0], near: { column: 'ratio_gap', value: '1' } }]);
  out.push(['gearTable', { inputs: all[0], clutchBells: '9-12' }]);
  out.push(['gearTable', { inputs: all[0], sort: 'nothing' }]);

  const pulleys = ['frontpulley', 'innercrossover', 'outercrossover', 'side_pulley_rear', 'mid_pulley_rear', 'pulley_rear'];
  for (let i = 0; i < documents; ++i) {
    const count = rnd.between(1, 4);
    const chosen = [...pulleys].sort(() => (rnd() & 1) - 0.5).slice(0, count);
    const vary = chosen.map((p) => {
      const lo = rnd.between(5, 70);
      return { pulley: p, values: `${lo}-${lo + rnd.between(0, 10)}` };
    });
    out.push(['solve', { inputs: sample(), vary, want: unitsText(rnd.between(-2500, 2500), 2),
                         tolerance: unitsText(rnd.between(0, 200), 2), limit: String(rnd.between(1, 40)),
                         keepGearing: (rnd() & 1) === 1, unit: unit() }]);
  }
  // Four pulleys over their whole ranges: 33 million combinations.
  for (const want of ['-10', '0', '2.5', '10'])
    out.push(['solve', { inputs: all[all.length - 1], want, limit: '20',
                         vary: ['frontpulley', 'innercrossover', 'outercrossover', 'pulley_rear'].map((p) => ({ pulley: p, values: '5-80' })) }]);
  out.push(['solve', { inputs: all[0], want: '30', vary: [{ pulley: 'frontpulley', values: '20' }] }]);
  out.push(['solve', { inputs: all[0], vary: [] }]);

  for (const name of ['inputs', 'presets', 'units', 'solveOptions', 'version']) out.push([name, {}]);
  for (const r of ranges)
    for (const [v, by] of [[r.minimum, '-1'], [r.maximum, '1'], [r.minimum, '1'], [r.maximum - r.step, '1']])
      out.push(['step', { name: r.name, value: unitsText(v, r.decimals), by }]);
  out.push(['nothing', {}]);
  // Requests that are no request: texts as they are sent.
  for (const raw of ['[1, 2]', 'not JSON', '"text"', '{"inputs": {"frontpulley": 35}}', '{"inputs": []}',
                     '{"name": "frontpulley", "value": "5", "by": 1}', '{"text": 1}', '{"setups": [{"name": 1}]}'])
    for (const fn of ['recalculate', 'step', 'readShare', 'writeShare', 'gearTable'])
      out.push([fn, raw]);
  return out;
}
