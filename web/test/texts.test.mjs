// The page shows the desktop's texts: the seventeen results of a sample of
// setups, typed and stepped in the page, equal what the native
// veltrane-calc prints for the same inputs; the gear table's "nearest to"
// picks the rows the desktop's table picks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { calcTool, web, eachBrowser, launch, openPage, shownResults, startServer, typeInputs } from './harness.mjs';

const ORDER = ['frontpulley', 'innercrossover', 'outercrossover', 'side_pulley_rear', 'mid_pulley_rear', 'pulley_rear',
    'klokgear1', 'klokgear2', 'bakgear1', 'bakgear2', 'reartiresize', 'fronttiresize', 'enginerpm', 'reardrive_button'];

// A small fixed generator: the same sample on every run.
function sample() {
    let seed = 20270103;
    const next = (n) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed % n;
    };
    const tyre = () => { const t = 300 + next(551); return `${Math.floor(t / 10)}.${t % 10}`; };
    const setups = [
        // The worked example, the equal drive, both extremes and the tyre
        // split of 5.1 mm.
        '35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5',
        '20 20 20 20 20 20 18 16 44 48 60.0 60.0 40000 0',
        '80 5 80 5 80 5 25 10 35 60 85.0 30.0 60000 25',
        '5 80 5 80 5 80 10 25 60 35 30.0 85.0 10000 -25',
        '35 19 22 21 24 47 18 16 44 48 67.0 61.9 40000 -3',
    ];
    for (let i = 0; i < 25; ++i) {
        const p = () => String(5 + next(76));
        setups.push([p(), p(), p(), p(), p(), p(), String(10 + next(16)), String(10 + next(16)), String(35 + next(26)),
            String(35 + next(26)), tyre(), tyre(), String(10000 + 500 * next(101)), String(next(51) - 25)].join(' '));
    }
    return setups;
}

function desktopTexts(lines) {
    const out = execFileSync(calcTool(), ['--header'], { input: lines.join('\n') + '\n', encoding: 'utf8', env: { ...process.env, LC_ALL: 'C' } });
    const [header, ...rows] = out.trimEnd().split('\n').map((l) => l.split('\t'));
    return rows.map((r) => Object.fromEntries(header.map((h, i) => [h, r[i]])));
}

eachBrowser(test, (name) => {
    let server, browser, page;
    test.before(async () => {
        server = await startServer();
        browser = await launch(name);
        page = await openPage(browser, server.url);
    });
    test.after(async () => {
        await browser?.close();
        await server?.close();
    });

    test('a sample of typed setups shows the desktop\'s seventeen texts', async () => {
        const lines = sample();
        const expected = desktopTexts(lines);
        for (let i = 0; i < lines.length; ++i) {
            const values = Object.fromEntries(lines[i].split(' ').map((v, k) => [ORDER[k], v]));
            await typeInputs(page, values);
            assert.deepEqual(await shownResults(page), expected[i], `setup ${lines[i]}`);
        }
        assert.deepEqual(page.errors, []);
    });

    test('each preset, stepped with the arrows and the keyboard, shows the desktop\'s texts', async () => {
        const presets = await page.evaluate(() => window.veltrane.core.presets.map((p) => p.name));
        for (let i = 0; i < presets.length; ++i) {
            await page.select('#modelname', String(i));
            // Two clicks up on the rear pulley, one key down on the engine speed.
            await page.click('#in-pulley_rear + button');
            await page.click('#in-pulley_rear + button');
            await typeInputs(page, { enginerpm: '40000' });
            await page.focus('#in-enginerpm');
            await page.keyboard.press('ArrowDown');
            const shown = await page.evaluate(() => ({ ...window.veltrane.state.inputs }));
            const values = await page.evaluate((k) => window.veltrane.core.presets[k].values, i);
            assert.equal(shown.pulley_rear, String(Number(values.pulley_rear) + 2));
            assert.equal(shown.enginerpm, '39500');
            assert.equal(await page.$eval('#in-enginerpm', (e) => e.value), '39500');
            const [expected] = desktopTexts([ORDER.map((k) => shown[k]).join(' ')]);
            const preset = execFileSync(calcTool(), ['--preset', String(i + 1)], { encoding: 'utf8' });
            assert.match(preset, new RegExp(`^Preset Model: ${presets[i]}$`, 'm'));
            assert.deepEqual(await shownResults(page), expected, presets[i]);
        }
    });

    test('the captions beside the bare numbers are the desktop\'s', async () => {
        // A preset keeps the engine speed and the wanted drive: set them as --preset has them.
        await page.select('#modelname', '0');
        await typeInputs(page, { enginerpm: '40000', reardrive_button: '0' });
        const desktop = execFileSync(calcTool(), ['--preset', '1'], { encoding: 'utf8' });
        const captions = await page.evaluate(() => [...document.querySelectorAll('#result-list .result')]
            .filter((r) => r.querySelector('.caption'))
            .map((r) => `${r.querySelector('.caption').textContent}: ${r.querySelector('output').textContent}`));
        assert.equal(captions.length, 4);
        for (const line of captions)
            assert.ok(desktop.split('\n').includes(line), `${line} is not in the desktop's output:\n${desktop}`);
    });

    test('"nearest to" a rollout or a top speed, in km/h or mph, picks the desktop\'s rows', async () => {
        await page.select('#modelname', '2');
        await typeInputs(page, { enginerpm: '40000', reardrive_button: '0' });
        for (const [unit, column, value] of [['kmh', 'rear_rollout_mm', '40'], ['kmh', 'top_speed_kmh', '80'],
            ['mph', 'top_speed_mph', '50.5']]) {
            await page.click(`input[name="unit"][value="${unit}"]`);
            await page.select('#near-column', column);
            await page.evaluate((v) => { document.getElementById('near-value').value = v; }, value);
            await page.click('#near-form button[type="submit"]');
            const rows = await page.$$eval('#gear-table tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 2).map((c) => c.textContent).join(',')));
            const csv = execFileSync(calcTool(), ['table', '--preset', '3', '--near', `${column}=${value}`, '--limit', String(rows.length),
                '--format', 'csv', ...(unit === 'mph' ? ['--mph'] : [])], { encoding: 'utf8' });
            const desktop = csv.trimEnd().split('\n').slice(1).map((l) => l.split(',').slice(0, 2).join(','));
            assert.ok(rows.length > 0);
            assert.deepEqual(rows, desktop, `${column}=${value}`);
            const headers = await page.$$eval('#gear-table th', (ths) => ths.length);
            assert.equal(headers, csv.split('\n')[0].split(',').length);
        }
    });

    test('the pulley solver lists the desktop\'s combinations, closest first', async () => {
        await page.select('#modelname', '0');
        await typeInputs(page, { enginerpm: '40000', reardrive_button: '0' });
        for (const box of await page.$$('#solve-pulleys input:checked'))
            await box.click();
        for (const p of ['frontpulley', 'pulley_rear'])
            await page.click(`#solve-pulleys input[value="${p}"]`);
        await page.evaluate(() => { document.getElementById('solve-want').value = '2'; });
        await page.click('#solve-form button[type="submit"]');
        const rows = await page.$$eval('#solve-table tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 2).map((c) => c.textContent).join(',')));
        const csv = execFileSync(calcTool(), ['solve', '--preset', '1', '--vary', 'frontpulley,pulley_rear', '--want', '2', '--format', 'csv'], { encoding: 'utf8' });
        const desktop = csv.trimEnd().split('\n').slice(1).map((l) => l.split(',').slice(0, 2).join(','));
        assert.ok(rows.length >= 3);
        assert.deepEqual(rows, desktop);
        assert.match(await page.$eval('#solve-status', (e) => e.textContent), /Korvell T1/);
    });

    test('the page\'s own files copy none of the core\'s labels, ranges, presets or captions', async () => {
        const texts = await page.evaluate(() => {
            const c = window.veltrane.core;
            const o = c.solveOptions;
            return [
                ...c.inputs.flatMap((i) => [i.label, i.allowed]), ...c.presets.map((p) => p.name),
                ...c.results.map((r) => r.caption).filter((t) => t), ...c.units.map((u) => u.name),
                ...[o.want, o.tolerance, o.limit].flatMap((x) => [x.label, x.allowed]), ...o.pulleys.map((p) => p.label),
            ];
        });
        assert.ok(texts.length > 30);
        const app = path.join(web, 'app');
        for (const file of fs.readdirSync(app)) {
            const source = fs.readFileSync(path.join(app, file), 'utf8');
            for (const t of texts)
                assert.ok(!source.includes(t), `${file} holds the core's text "${t}"`);
        }
    });

    test('a value out of range is refused with the allowed values and the last results stay', async () => {
        await page.select('#modelname', '0');
        const before = await shownResults(page);
        // Said once the field is left, not while typing.
        await page.evaluate(() => {
            const f = document.getElementById('in-frontpulley');
            f.value = '4';
            f.dispatchEvent(new Event('input', { bubbles: true }));
        });
        assert.equal(await page.$eval('#err-frontpulley', (e) => e.hidden), true);
        assert.equal(await page.$eval('#in-frontpulley', (e) => e.getAttribute('aria-invalid')), 'false');
        assert.deepEqual(await shownResults(page), before);
        await typeInputs(page, { frontpulley: '81' });
        const refusal = await page.$eval('#err-frontpulley', (e) => (e.hidden ? '' : e.textContent));
        assert.match(refusal, /5/);
        assert.match(refusal, /80/);
        assert.equal(await page.$eval('#in-frontpulley', (e) => e.getAttribute('aria-invalid')), 'true');
        assert.deepEqual(await shownResults(page), before);
        await typeInputs(page, { frontpulley: '35' });
        assert.equal(await page.$eval('#err-frontpulley', (e) => e.hidden), true);
    });
});
