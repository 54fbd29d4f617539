// The page: the fourteen inputs as the texts the user typed or stepped, the
// desktop's results for them on every change, the gear table, the shift,
// the pulley solver and the phone's garage. Every label, range, preset and
// result text comes from the core; numbers stay texts end to end.
import { loadCore } from './core.js';
import { openGarage } from './garage.js';
import { renderSVG } from './qr-encoder.js';

const $ = (id) => document.getElementById(id);
const WORKING = 'veltrane-working';
const TABLE_ROWS = '12';
// A QR code of version 40 at the lowest correction holds 2953 bytes.
const QR_MOST_BYTES = 2953;

let core;
let garage;
const state = { inputs: {}, unit: '', source: null, preset: '' };

function el(tag, props = {}, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
        if (k === 'class')
            e.className = v;
        else if (k.startsWith('on'))
            e.addEventListener(k.slice(2), v);
        else if (k in e && typeof v !== 'string')
            e[k] = v;
        else
            e.setAttribute(k, v);
    }
    e.append(...children.filter((c) => c !== null && c !== undefined));
    return e;
}

function setText(node, text) {
    if (node.textContent !== text)
        node.textContent = text;
}

function saveWorking() {
    try {
        localStorage.setItem(WORKING, JSON.stringify(state));
    } catch {
        // A browser that keeps nothing still computes.
    }
}

function loadWorking() {
    try {
        const w = JSON.parse(localStorage.getItem(WORKING) || 'null');
        if (w && typeof w.inputs === 'object' && w.inputs)
            return w;
    } catch {
        // Start afresh below.
    }
    return null;
}

// ---- inputs

const toothResult = new Map(); // result name -> input name
const committed = new Set(); // inputs whose refusal is said

function buildInputs() {
    const box = $('inputs');
    for (const name of core.readingOrder) {
        const info = core.input(name);
        const id = 'in-' + name;
        const field = el('input', {
            id, type: 'text', role: 'spinbutton', autocomplete: 'off', spellcheck: 'false',
            inputmode: info.minimum.startsWith('-') ? 'text' : info.decimals === '0' ? 'numeric' : 'decimal',
            'aria-valuemin': info.minimum, 'aria-valuemax': info.maximum,
            'aria-describedby': `err-${name} allowed-${name}`,
            oninput: () => {
                committed.delete(name);
                change(name, field.value, false);
            },
            // A refusal is said once the field is left or entered, not at
            // every key on the way to a value.
            onchange: () => {
                committed.add(name);
                refreshResults();
            },
            onkeydown: (e) => {
                if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
                    e.preventDefault();
                    stepInput(name, e.key === 'ArrowUp' ? 1 : -1);
                }
            },
        });
        const button = (by, sign) => {
            const b = el('button', {
                type: 'button', tabindex: '-1', class: 'quiet', 'aria-controls': id,
                'aria-label': `${info.label}: ${by > 0 ? 'one step up' : 'one step down'}`,
            }, sign);
            holdToRepeat(b, () => stepInput(name, by));
            return b;
        };
        box.append(el('div', { class: 'input' },
            el('label', { for: id }, info.label),
            el('div', { class: 'stepper' }, button(-1, '−'), field, button(1, '+')),
            el('output', { id: 'tooth-' + name, 'aria-hidden': 'true' }),
            el('p', { class: 'visually-hidden', id: 'allowed-' + name }, info.allowed),
            el('p', { class: 'error', id: 'err-' + name, hidden: true })));
        for (const suffix of ['_screen', 'screen'])
            if (core.results.some((r) => r.name === name + suffix))
                toothResult.set(name + suffix, name);
    }
}

// A press steps once; held, it steps again and again until let go.
function holdToRepeat(button, fn) {
    let timer = null;
    let repeated = false;
    const stop = () => {
        clearTimeout(timer);
        timer = null;
    };
    button.addEventListener('pointerdown', (e) => {
        if (e.button !== 0)
            return;
        repeated = false;
        const again = (delay) => {
            timer = setTimeout(() => {
                repeated = true;
                fn();
                again(70);
            }, delay);
        };
        again(450);
    });
    for (const ev of ['pointerup', 'pointerleave', 'pointercancel'])
        button.addEventListener(ev, stop);
    button.addEventListener('click', () => {
        if (!repeated)
            fn();
        repeated = false;
    });
}

function stepInput(name, by) {
    const answer = core.step(name, state.inputs[name], by);
    if (answer.error || answer.value === state.inputs[name])
        return;
    change(name, answer.value, true);
}

function change(name, text, rewrite) {
    state.inputs[name] = text;
    if (rewrite) {
        $('in-' + name).value = text;
        committed.add(name);
    }
    refresh();
}

function showInputs() {
    for (const name of core.readingOrder)
        $('in-' + name).value = state.inputs[name];
}

// ---- presets and units

function buildPresets() {
    const select = $('modelname');
    select.append(el('option', { value: '' }, '—'));
    core.presets.forEach((p, i) => select.append(el('option', { value: String(i) }, p.name)));
    select.addEventListener('change', () => {
        state.preset = select.value;
        if (select.value !== '')
            applyPreset(Number(select.value));
        else
            saveWorking();
    });
}

function applyPreset(index) {
    const preset = core.presets[index];
    Object.assign(state.inputs, preset.values);
    state.source = { kind: 'preset', name: preset.name, inputs: { ...preset.values } };
    showInputs();
    refresh();
}

function buildUnits() {
    const box = $('units');
    for (const u of core.units) {
        const radio = el('input', {
            type: 'radio', name: 'unit', value: u.unit, class: 'visually-hidden',
            onchange: () => {
                state.unit = u.unit;
                refresh();
            },
        });
        box.append(el('label', {}, radio, el('span', {}, u.name)));
    }
    box.hidden = false;
}

function showUnit() {
    for (const r of document.querySelectorAll('input[name="unit"]'))
        r.checked = r.value === state.unit;
}

// ---- results

function buildResults() {
    const list = $('result-list');
    for (const name of core.resultReadingOrder) {
        if (toothResult.has(name))
            continue;
        const r = core.results.find((x) => x.name === name);
        list.append(el('div', { class: 'result', 'aria-atomic': 'true' },
            r.caption ? el('span', { class: 'caption' }, r.caption) : null,
            el('output', { id: 'res-' + name })));
    }
}

// What the tables call the setup: the preset or garage setup it still is.
function described() {
    const s = state.source;
    if (!s)
        return undefined;
    for (const [k, v] of Object.entries(s.inputs))
        if (state.inputs[k] !== v)
            return undefined;
    return s.name;
}

function refresh() {
    if (refreshResults())
        refreshDetails();
}

function refreshDetails() {
    refreshShift();
    refreshTable();
    $('solve-want').placeholder = state.inputs.reardrive_button;
}

// The seventeen results; false while an input is refused.
function refreshResults() {
    saveWorking();
    const answer = core.recalculate(state.inputs);
    const bad = new Map((answer.problems || []).map((p) => [p.name, `${p.label} ${p.message}.`]));
    for (const name of core.readingOrder) {
        const field = $('in-' + name);
        const err = $('err-' + name);
        const problem = bad.get(name);
        field.setAttribute('aria-invalid', problem && committed.has(name) ? 'true' : 'false');
        if (problem) {
            field.removeAttribute('aria-valuenow');
            field.setAttribute('aria-valuetext', state.inputs[name]);
        } else {
            field.setAttribute('aria-valuenow', state.inputs[name]);
            field.removeAttribute('aria-valuetext');
        }
        const said = problem && committed.has(name);
        err.hidden = !said;
        setText(err, said ? problem : '');
    }
    const error = $('input-error');
    error.hidden = !answer.error;
    setText(error, answer.error || '');
    if (answer.problems)
        return false; // The last good results stay, as the desktop keeps its texts.
    for (const r of answer.results) {
        const text = r.text === null ? '' : r.text;
        if (toothResult.has(r.name))
            setText($('tooth-' + toothResult.get(r.name)), text);
        else
            setText($('res-' + r.name), text);
    }
    // A copy for the eye only: the live region says it already.
    setText($('summary'), $('res-' + core.resultReadingOrder.find((n) => !toothResult.has(n))).textContent);
    return true;
}

// ---- shift

function figures(list, doc) {
    const items = [];
    const row = doc.rows[0] || [];
    doc.columns.forEach((c, i) => items.push([c.label, row[i]]));
    for (const x of doc.extras || [])
        items.push([x.caption, x.text]);
    const nodes = [];
    for (const [label, text] of items)
        nodes.push(el('dt', {}, label), el('dd', {}, text));
    list.replaceChildren(...nodes);
}

function refreshShift() {
    const doc = core.shift(state.inputs, { unit: state.unit, described: described() });
    if (doc.error) {
        setText($('shift-title'), doc.error);
        $('shift-list').replaceChildren();
        return;
    }
    setText($('shift-title'), doc.title);
    figures($('shift-list'), doc);
}

// ---- gear table

function table(node, doc) {
    node.tHead.replaceChildren(el('tr', {}, ...doc.columns.map((c) => el('th', { scope: 'col' }, c.label))));
    node.tBodies[0].replaceChildren(...doc.rows.map((row) => el('tr', {}, ...row.map((t) => el('td', {}, t)))));
}

// The columns worth aiming at: the rollouts and the top speed, in the unit
// chosen; the choice stays on the same column when the unit changes.
const columnsOfUnit = new Map();

function nearColumns() {
    if (!columnsOfUnit.has(state.unit)) {
        const doc = core.gearTable(state.inputs, { unit: state.unit, limit: '1' });
        if (doc.error)
            return;
        columnsOfUnit.set(state.unit, doc.columns.filter((c) => /rollout|speed/.test(c.name)));
    }
    const select = $('near-column');
    const wanted = columnsOfUnit.get(state.unit);
    if ([...select.options].map((o) => o.value).join() === wanted.map((c) => c.name).join())
        return;
    const chosen = select.selectedIndex;
    select.replaceChildren(...wanted.map((c) => el('option', { value: c.name }, c.label)));
    select.selectedIndex = chosen >= 0 && chosen < wanted.length ? chosen : 0;
}

function refreshTable() {
    nearColumns();
    const value = $('near-value').value.trim();
    const near = value ? { column: $('near-column').value, value } : undefined;
    const doc = core.gearTable(state.inputs, { unit: state.unit, near, limit: TABLE_ROWS, described: described() });
    const err = $('near-error');
    err.hidden = !doc.error;
    setText(err, doc.error || '');
    $('near-value').setAttribute('aria-invalid', doc.error ? 'true' : 'false');
    if (doc.error)
        return;
    setText($('table-title'), doc.title);
    table($('gear-table'), doc);
}

// ---- pulley solver

function buildSolve() {
    const o = core.solveOptions;
    const most = Number(o.mostVaried);
    const box = $('solve-pulleys');
    for (const p of o.pulleys) {
        const check = el('input', { type: 'checkbox', value: p.name, onchange: limitChecks });
        box.append(el('label', { class: 'check' }, check, p.label));
    }
    function limitChecks() {
        const checks = [...box.querySelectorAll('input')];
        const n = checks.filter((c) => c.checked).length;
        for (const c of checks)
            c.disabled = !c.checked && n >= most;
    }
    $('solve-want-label').textContent = o.want.label;
    $('solve-tolerance-label').textContent = o.tolerance.label;
    $('solve-legend').textContent = `Pulleys to vary (up to ${o.mostVaried})`;
    $('solve-tolerance').value = o.tolerance.default;
    $('solve-form').addEventListener('submit', (e) => {
        e.preventDefault();
        solve();
    });
}

function solve() {
    const vary = [...$('solve-pulleys').querySelectorAll('input:checked')].map((c) => {
        const info = core.input(c.value);
        return { pulley: c.value, values: `${info.minimum}-${info.maximum}` };
    });
    const want = $('solve-want').value.trim() || state.inputs.reardrive_button;
    const t0 = performance.now();
    const doc = core.solve(state.inputs, {
        vary, want, tolerance: $('solve-tolerance').value.trim(), limit: core.solveOptions.limit.default, described: described(),
    });
    const ms = performance.now() - t0;
    window.veltrane.lastSolveMs = ms;
    if (doc.error) {
        setText($('solve-status'), doc.error);
        table($('solve-table'), { columns: [], rows: [] });
        return;
    }
    setText($('solve-status'), [doc.title, ...(doc.notes || [])].join(' '));
    table($('solve-table'), doc);
}

// ---- garage

const metaFields = ['name', 'car', 'track', 'date', 'surface', 'temperature', 'notes'];

function say(text) {
    setText($('garage-status'), text);
}

function setupFromForm() {
    const s = {};
    for (const f of metaFields)
        s[f] = $('setup-' + f).value;
    s.name = s.name.trim();
    s.inputs = { ...state.inputs };
    return s;
}

function fillForm(setup) {
    for (const f of metaFields)
        $('setup-' + f).value = setup[f] || '';
}

// Some browsers ask the user first: the answer may come late, or never.
async function askPersistence() {
    const note = $('storage-note');
    if (!navigator.storage || !navigator.storage.persist)
        return;
    const kept = (await navigator.storage.persisted()) || (await navigator.storage.persist().catch(() => false));
    note.textContent = kept
        ? 'Setups are kept in this browser, which has agreed not to clear them. An export is still the backup: keep a copy of it elsewhere.'
        : 'Setups are kept in this browser, which may clear them when space runs short. An export is the backup: keep a copy of it elsewhere.';
}

async function saveSetup(e) {
    e.preventDefault();
    const setup = setupFromForm();
    const checked = core.writeShare([setup]);
    if (checked.error) {
        say(checked.error);
        return;
    }
    try {
        const number = await garage.save(setup);
        say(`Saved “${setup.name}”, revision ${number}.`);
        state.source = { kind: 'garage', name: setup.name, inputs: { ...setup.inputs } };
        saveWorking();
    } catch (err) {
        say(`Not saved: ${err.message}`);
    }
    await showGarage();
    askPersistence();
}

function openSetup(setup) {
    Object.assign(state.inputs, setup.inputs);
    state.source = { kind: 'garage', name: setup.name, inputs: { ...setup.inputs } };
    fillForm(setup);
    $('modelname').value = state.preset = '';
    showInputs();
    refresh();
    say(`Opened “${setup.name}”.`);
}

function summary(setup) {
    return [setup.car, setup.track, setup.date].filter((x) => x).join(' · ');
}

async function showGarage() {
    const setups = await garage.list();
    $('setup-empty').hidden = setups.length > 0;
    $('setup-list').replaceChildren(...setups.map((s) => el('li', {},
        el('span', { class: 'what' }, s.name, el('small', {}, [summary(s.setup), `revision ${s.number}`].filter((x) => x).join(' · '))),
        el('button', { type: 'button', 'aria-label': `Open ${s.name}`, onclick: () => openSetup(s.setup) }, 'Open'),
        el('button', { type: 'button', class: 'quiet', 'aria-label': `History of ${s.name}`, onclick: () => showHistory(s.name) }, 'History'),
        el('button', { type: 'button', class: 'quiet', 'aria-label': `QR code of ${s.name}`, onclick: () => showQr(s.setup) }, 'QR'),
        el('button', {
            type: 'button', class: 'quiet', 'aria-label': `Delete ${s.name}`,
            onclick: async () => {
                const n = await garage.remove(s.name);
                say(`Deleted “${s.name}” (revision ${n}); it can be brought back under Deleted setups.`);
                await showGarage();
            },
        }, 'Delete'))));
    const deleted = await garage.deleted();
    $('deleted-box').hidden = deleted.length === 0;
    $('deleted-list').replaceChildren(...deleted.map((s) => el('li', {},
        el('span', { class: 'what' }, s.name, el('small', {}, `revision ${s.number}`)),
        el('button', {
            type: 'button', 'aria-label': `Bring back ${s.name}`,
            onclick: async () => {
                const n = await garage.restore(s.name);
                say(`Brought back “${s.name}” as revision ${n}.`);
                await showGarage();
            },
        }, 'Bring back'))));
}

const changeWords = { saved: 'saved', deleted: 'deleted', restored: 'brought back' };

async function showHistory(name) {
    const entries = await garage.history(name);
    $('history-title').textContent = `History of ${name}`;
    $('history-list').replaceChildren(...entries.map((e) => el('li', {},
        el('span', { class: 'what' }, `Revision ${e.number} ${changeWords[e.change]}`,
            el('small', {}, new Date(e.savedAt).toLocaleString())),
        e.change === 'saved'
            ? el('button', {
                type: 'button', 'aria-label': `Open revision ${e.number} of ${name}`,
                onclick: () => {
                    $('history-dialog').close();
                    openSetup(e.setup);
                },
            }, 'Open')
            : null)));
    $('history-dialog').showModal();
}

// The document without the blanks between its tokens, for a smaller QR
// code: a scan of the text, so every number keeps the digits written.
function compactJson(text) {
    let out = '';
    let inString = false;
    for (let i = 0; i < text.length; ++i) {
        const c = text[i];
        if (inString) {
            out += c;
            if (c === '\\')
                out += text[++i];
            else if (c === '"')
                inString = false;
        } else if (c === '"') {
            inString = true;
            out += c;
        } else if (c !== ' ' && c !== '\n' && c !== '\r' && c !== '\t') {
            out += c;
        }
    }
    return out;
}

function showQr(setup) {
    const doc = core.writeShare([setup]);
    if (!doc.error)
        doc.text = compactJson(doc.text);
    $('qr-title').textContent = `QR code of ${setup.name}`;
    const box = $('qr-picture');
    if (doc.error)
        box.textContent = doc.error;
    else if (new TextEncoder().encode(doc.text).length > QR_MOST_BYTES)
        box.textContent = 'This setup is too long for a QR code (its notes, most likely): export it to a file instead.';
    else {
        box.innerHTML = renderSVG(doc.text, { ecc: 'L', border: 4 });
        window.veltrane.qrText = doc.text;
        const svg = box.querySelector('svg');
        svg.setAttribute('role', 'img');
        svg.setAttribute('aria-label', `QR code of the setup ${setup.name} in the share format`);
    }
    $('qr-dialog').showModal();
}

async function exportDocument() {
    const setups = (await garage.list()).map((s) => s.setup);
    const doc = core.writeShare(setups);
    if (doc.error) {
        say(doc.error);
        return null;
    }
    return { text: doc.text, count: setups.length };
}

const EXPORT_NAME = 'veltrane-setups.json';

async function exportFile() {
    const doc = await exportDocument();
    if (!doc)
        return;
    const url = URL.createObjectURL(new Blob([doc.text], { type: 'application/json' }));
    const a = el('a', { href: url, download: EXPORT_NAME });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    say(`Exported ${doc.count} setups to ${EXPORT_NAME}.`);
}

async function shareFile() {
    const doc = await exportDocument();
    if (!doc)
        return;
    const file = new File([doc.text], EXPORT_NAME, { type: 'application/json' });
    try {
        await navigator.share({ files: [file], title: EXPORT_NAME });
    } catch (err) {
        if (err.name !== 'AbortError')
            say(`Not shared: ${err.message}`);
    }
}

async function importContent(content, from) {
    const read = core.readShare(content, '');
    if (read.error) {
        say(`Not imported from ${from}: ${read.error}`);
        return false;
    }
    try {
        const n = await garage.importSetups(read.setups, $('import-as-revisions').checked);
        say(`Imported ${n} setups from ${from}.`);
    } catch (err) {
        say(`Not imported from ${from}: ${err.message}`);
        return false;
    }
    await showGarage();
    askPersistence();
    return true;
}

async function importFile() {
    const input = $('import-file');
    const file = input.files[0];
    input.value = '';
    if (file)
        await importContent(new Uint8Array(await file.arrayBuffer()), file.name);
}

async function scanQr() {
    const status = $('scan-status');
    const formats = 'BarcodeDetector' in window ? await BarcodeDetector.getSupportedFormats() : [];
    if (!formats.includes('qr_code') || !navigator.mediaDevices) {
        status.textContent = 'Reading a QR code with the camera is not available in this browser. Import the setup from a file instead.';
        return;
    }
    const video = $('scan-video');
    let stream;
    try {
        stream = await navigator.mediaDevices.getUserMedia({ video: { facingMode: 'environment' } });
    } catch (err) {
        status.textContent = `The camera cannot be used: ${err.message}`;
        return;
    }
    const detector = new BarcodeDetector({ formats: ['qr_code'] });
    video.srcObject = stream;
    video.hidden = false;
    await video.play();
    status.textContent = 'Point the camera at the QR code of a setup.';
    const stop = () => {
        stream.getTracks().forEach((t) => t.stop());
        video.hidden = true;
    };
    const look = async () => {
        if (video.hidden)
            return;
        const codes = await detector.detect(video).catch(() => []);
        if (codes.length) {
            stop();
            await importContent(codes[0].rawValue, 'the QR code');
            status.textContent = '';
            return;
        }
        requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
}

function buildGarage() {
    $('save-form').addEventListener('submit', saveSetup);
    $('export-file').addEventListener('click', exportFile);
    $('import-file').addEventListener('change', importFile);
    $('import-button').addEventListener('click', () => $('import-file').click());
    $('scan-qr').addEventListener('click', scanQr);
    const probe = new File(['{}'], EXPORT_NAME, { type: 'application/json' });
    if (navigator.canShare && navigator.canShare({ files: [probe] })) {
        $('share-file').hidden = false;
        $('share-file').addEventListener('click', shareFile);
    }
}

// ---- offline and updates

async function registerWorker() {
    if (!('serviceWorker' in navigator))
        return;
    const reg = await navigator.serviceWorker.register('./sw.js');
    const note = () => {
        if (reg.waiting && navigator.serviceWorker.controller)
            $('update-note').textContent = 'An update is ready: it takes effect the next time Veltrane starts.';
    };
    reg.addEventListener('updatefound', () => {
        reg.installing?.addEventListener('statechange', note);
    });
    note();
    // Leaving the page lets the waiting version take over for the next
    // start; the open page has all its files already.
    document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'hidden')
            reg.waiting?.postMessage('activate-update');
    });
}

// ---- start

// Marks for the figures: where the time to a computing page goes.
async function start() {
    performance.mark('veltrane-script');
    core = await loadCore();
    performance.mark('veltrane-core');
    document.title = 'Veltrane';
    $('version').textContent = `Veltrane ${core.version}`;
    buildInputs();
    buildPresets();
    buildUnits();
    buildResults();
    buildSolve();
    buildGarage();
    $('near-form').addEventListener('submit', (e) => {
        e.preventDefault();
        refreshTable();
    });
    $('near-column').addEventListener('change', refreshTable);

    const working = loadWorking();
    for (const info of core.inputs)
        state.inputs[info.name] = info.default;
    state.unit = core.units[0].unit;
    if (working) {
        for (const info of core.inputs)
            if (typeof working.inputs[info.name] === 'string')
                state.inputs[info.name] = working.inputs[info.name];
        if (core.units.some((u) => u.unit === working.unit))
            state.unit = working.unit;
        const source = working.source;
        if (source && typeof source.name === 'string' && source.inputs && typeof source.inputs === 'object')
            state.source = source;
        if (typeof working.preset === 'string' && (working.preset === '' || core.presets[Number(working.preset)]))
            state.preset = working.preset;
        $('modelname').value = state.preset;
    } else {
        state.preset = '0';
        $('modelname').value = '0';
        Object.assign(state.inputs, core.presets[0].values);
        state.source = { kind: 'preset', name: core.presets[0].name, inputs: { ...core.presets[0].values } };
    }
    showInputs();
    showUnit();
    refreshResults();
    $('starting').hidden = true;
    $('app').hidden = false;
    new IntersectionObserver(([e]) => $('summary').classList.toggle('away', !e.isIntersecting)).observe($('result-list'));
    // Ready to compute: the inputs and their results are shown; the tables
    // follow at once.
    window.veltrane = { core, readyMs: performance.now(), state, refresh, solve };
    document.documentElement.dataset.ready = 'compute';
    refreshDetails();
    window.veltrane.shownMs = performance.now();

    try {
        garage = await openGarage();
        await showGarage();
        if (navigator.storage && navigator.storage.persisted && (await navigator.storage.persisted()))
            await askPersistence();
        window.veltrane.garage = garage;
        window.veltrane.exportText = async () => (await exportDocument())?.text;
    } catch (err) {
        // The calculator works on without a garage.
        say(`The garage cannot be used in this browser: ${err.message || err}`);
        for (const b of document.querySelectorAll('#save-form button, #export-file, #share-file, #import-button, #scan-qr'))
            b.disabled = true;
    }
    document.documentElement.dataset.ready = 'garage';
    await registerWorker().catch((err) => {
        $('update-note').textContent = `Offline use is not available: ${err.message}`;
    });
}

start().catch((err) => {
    $('starting').textContent = `The calculator could not start: ${err.message}`;
    $('starting').setAttribute('role', 'alert');
});
