// The phone's garage against the desktop's: a file exported by the
// desktop's garage imports and exports again byte for byte (names in the
// desktop's order, every field and digit kept), a second import becomes
// the next revisions, a refused file imports nothing and says why in the
// desktop's words, and saving, deleting and bringing back number the
// revisions as the desktop does.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { calcTool, eachBrowser, launch, openPage, startServer } from './harness.mjs';

const inputs = (o = {}) => ({
    frontpulley: 35, innercrossover: 19, outercrossover: 22, side_pulley_rear: 21, mid_pulley_rear: 24,
    pulley_rear: 47, klokgear1: 18, klokgear2: 16, bakgear1: 44, bakgear2: 48, reartiresize: 61.0,
    fronttiresize: 60.0, enginerpm: 40000, reardrive_button: 5, ...o,
});

// Names whose UTF-16 order is not their code points' (the desktop's order):
// U+FF5A before U+1F600, and upper case before lower.
const shared = {
    format: 'veltrane-setups', version: 1, setups: [
        { name: 'Hall 4, final', car: 'Korvell T2', track: 'Hall 4', date: '2026-12-12', surface: 'carpet',
          temperature: 19.5, notes: 'Rear a tooth up after the second heat.\n"Tight" hairpin\ttoo.', ...inputs() },
        { name: '😀 emoji', ...inputs({ reartiresize: 61.9, fronttiresize: 85.0, reardrive_button: -25 }) },
        { name: 'ｚ wide', temperature: -50.0, ...inputs({ enginerpm: 60000, frontpulley: 80 }) },
        { name: 'a lower', date: '', car: 'Ü', ...inputs({ klokgear1: 25, bakgear2: 35 }) },
        { name: 'B upper', temperature: 0.1, ...inputs({ fronttiresize: 30.0 }) },
    ],
};

function desktopExport(dir) {
    const source = path.join(dir, 'source.json');
    const garageFile = path.join(dir, 'garage.sqlite');
    fs.writeFileSync(source, JSON.stringify(shared));
    execFileSync(calcTool(), ['garage', 'import', source, '--garage', garageFile], { stdio: 'pipe' });
    const out = path.join(dir, 'desktop.json');
    execFileSync(calcTool(), ['garage', 'export', '--garage', garageFile, '--output', out], { stdio: 'pipe' });
    return out;
}

async function importFile(page, file, asRevisions = false) {
    await page.evaluate((on) => { document.getElementById('import-as-revisions').checked = on; }, asRevisions);
    const before = await page.$eval('#garage-status', (e) => e.textContent);
    const input = await page.$('#import-file');
    await input.uploadFile(file);
    await page.waitForFunction((b) => document.getElementById('garage-status').textContent !== b, {}, before);
    return page.$eval('#garage-status', (e) => e.textContent);
}

const listed = (page) => page.$$eval('#setup-list li .what', (items) => items.map((i) => i.firstChild.textContent));

eachBrowser(test, (name) => {
    let server, browser, page, dir;
    test.before(async () => {
        dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-web-garage-'));
        server = await startServer();
        browser = await launch(name);
        page = await openPage(browser, server.url);
    });
    test.after(async () => {
        await browser?.close();
        await server?.close();
        fs.rmSync(dir, { recursive: true, force: true });
    });

    test('a desktop export imports and exports byte for byte, twice as revisions', async () => {
        const file = desktopExport(dir);
        const desktop = fs.readFileSync(file, 'utf8');
        assert.match(await importFile(page, file), /Imported 5 setups/);
        assert.deepEqual(await listed(page), ['B upper', 'Hall 4, final', 'a lower', 'ｚ wide', '😀 emoji']);
        const exported = await page.evaluate(async () => window.veltrane.exportText());
        assert.equal(exported, desktop);

        // A name already in the garage is refused whole, unless asked to
        // become the next revision.
        assert.match(await importFile(page, file), /Not imported.*already in the garage/);
        assert.match(await importFile(page, file, true), /Imported 5 setups/);
        assert.equal(await page.evaluate(async () => window.veltrane.exportText()), desktop);
        const history = await page.evaluate(async () => (await window.veltrane.garage.history('Hall 4, final')).map((e) => `${e.change} ${e.number}`));
        assert.deepEqual(history, ['saved 1', 'saved 2']);
    });

    test('the file the export button writes is the document', { skip: name !== 'chromium' && 'downloads are read through Chromium\'s DevTools' }, async () => {
        const downloads = fs.mkdtempSync(path.join(dir, 'downloads-'));
        const session = await browser.target().createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
        const finished = new Promise((resolve) => session.on('Browser.downloadProgress', (e) => e.state === 'completed' && resolve()));
        await page.click('#export-file');
        await finished;
        const [file] = fs.readdirSync(downloads);
        assert.equal(fs.readFileSync(path.join(downloads, file), 'utf8'), await page.evaluate(async () => window.veltrane.exportText()));
    });

    test('a refused file imports nothing and says why in the desktop\'s words', async () => {
        const valid = JSON.stringify(shared);
        const cases = [
            ['a tyre finer than a tenth', Buffer.from(valid.replace('"reartiresize":61.9', '"reartiresize":61.95'))],
            ['two setups of one name', Buffer.from(valid.replace('"name":"a lower"', '"name":"B upper"'))],
            ['a name that is not UTF-8', Buffer.concat([Buffer.from(valid.slice(0, valid.indexOf('a lower'))), Buffer.from([0x61, 0xe9]),
                Buffer.from(valid.slice(valid.indexOf('a lower') + 7))])],
            ['nesting too deep', Buffer.from('['.repeat(40) + ']'.repeat(40))],
            ['no JSON', Buffer.from('not json')],
        ];
        const before = await listed(page);
        for (const [what, bytes] of cases) {
            const file = path.join(dir, 'refused.json');
            fs.writeFileSync(file, bytes);
            const cli = spawnSync(calcTool(), ['garage', 'import', file, '--garage', path.join(dir, 'other.sqlite')], { encoding: 'utf8' });
            assert.equal(cli.status, 2, what);
            const message = cli.stderr.trim().replace(/^veltrane-calc garage import: /, '');
            const status = await importFile(page, file, true);
            assert.ok(status.startsWith('Not imported') && status.endsWith(message), `${what}: ${status}\nis not the desktop's\n${message}`);
            assert.deepEqual(await listed(page), before, what);
            // The same status twice would not be seen as a new answer.
            await page.evaluate(() => { document.getElementById('garage-status').textContent = ''; });
        }
    });

    test('saves number revisions; a deletion and a return repeat the number', async () => {
        await page.select('#modelname', '1');
        await page.evaluate(() => { document.getElementById('setup-name').value = 'Track day'; });
        await page.click('#save-form button[type="submit"]');
        await page.waitForFunction(() => /revision 1/.test(document.getElementById('garage-status').textContent));
        await page.click('#in-frontpulley + button');
        await page.click('#save-form button[type="submit"]');
        await page.waitForFunction(() => /revision 2/.test(document.getElementById('garage-status').textContent));
        await page.click('button[aria-label="Delete Track day"]');
        await page.waitForFunction(() => /Deleted/.test(document.getElementById('garage-status').textContent));
        assert.ok(!(await listed(page)).includes('Track day'));
        await page.click('#deleted-box summary');
        await page.click('button[aria-label="Bring back Track day"]');
        await page.waitForFunction(() => /Brought back/.test(document.getElementById('garage-status').textContent));
        assert.ok((await listed(page)).includes('Track day'));
        const history = await page.evaluate(async () => (await window.veltrane.garage.history('Track day')).map((e) => `${e.change} ${e.number}`));
        assert.deepEqual(history, ['saved 1', 'saved 2', 'deleted 2', 'restored 2']);
        // Revision 1 opens with the preset's front pulley, the latest with one more.
        await page.click('button[aria-label="History of Track day"]');
        await (await page.waitForSelector('button[aria-label="Open revision 1 of Track day"]')).click();
        const values = await page.evaluate(() => window.veltrane.core.presets[1].values.frontpulley);
        assert.equal(await page.$eval('#in-frontpulley', (e) => e.value), values);
    });

    test('without IndexedDB the calculator still computes and the garage says it cannot be used', async () => {
        const other = await browser.newPage();
        await other.evaluateOnNewDocument(() => {
            Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('blocked for the test', 'SecurityError'); } });
        });
        await other.goto(server.url);
        await other.waitForFunction(() => document.documentElement.dataset.ready === 'garage');
        assert.match(await other.$eval('#garage-status', (e) => e.textContent), /garage cannot be used.*blocked for the test/);
        assert.equal(await other.$eval('#save-form button', (b) => b.disabled), true);
        const before = await other.$eval('#in-frontpulley', (e) => e.value);
        await other.click('#in-frontpulley + button');
        assert.equal(await other.$eval('#tooth-frontpulley', (e) => e.textContent), `${Number(before) + 1}T`);
        await other.close();
    });

    test('a setup\'s QR code holds the share format of that one setup', async () => {
        await page.click('button[aria-label="QR code of Hall 4, final"]');
        const svg = await (await page.waitForSelector('#qr-picture svg')).evaluate((e) => e.getAttribute('aria-label'));
        assert.match(svg, /Hall 4, final/);
        // Its text, without blanks between tokens, reads back as the setup
        // saved, notes with a line end, quotes and a tab included.
        const read = await page.evaluate(async () => {
            const { core, garage, qrText } = window.veltrane;
            const saved = (await garage.load('Hall 4, final')).setup;
            return { qr: core.readShare(qrText, ''), saved, full: core.writeShare([saved]).text, qrText };
        });
        assert.deepEqual(read.qr.setups, [read.saved]);
        assert.ok(read.qrText.length < read.full.length - 100);
        assert.doesNotMatch(read.qrText, /\n/);
        // A camera reads the code shown back to that text (Debian's zbarimg).
        const picture = path.join(dir, 'qr.png');
        await page.screenshot({ path: picture });
        const scanned = execFileSync('zbarimg', ['--quiet', '--raw', '-Sbinary', picture], { stdio: ['ignore', 'pipe', 'ignore'] });
        assert.equal(scanned.toString('utf8').replace(/\n$/, ''), read.qrText);
        const modules = await page.$$eval('#qr-picture svg path, #qr-picture svg rect', (e) => e.length);
        assert.ok(modules > 0);
        await page.click('#qr-dialog button');
        const scan = await page.evaluate(() => 'BarcodeDetector' in window);
        await page.click('#scan-qr');
        if (!scan)
            await page.waitForFunction(() => /not available/.test(document.getElementById('scan-status').textContent));
    });
});
