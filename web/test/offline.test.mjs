// Offline and installable: once loaded, the page starts, computes and lists
// its setups with the server gone; a new version is fetched in the
// background and takes effect at the next start, never under an open page;
// Chromium finds the manifest installable.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { buildDir, eachBrowser, launch, openPage, shownResults, startServer, typeInputs, web } from './harness.mjs';
import { serve } from '../tools/serve.mjs';

const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null);
const buildOf = (page) => page.$eval('meta[name="veltrane-build"]', (m) => m.content);

// A copy of the built page with a new version: the same files, another
// index.html, so another service worker.
function nextVersion(dir) {
    const next = path.join(dir, 'next');
    const core = fs.mkdtempSync(path.join(dir, 'core-'));
    for (const f of fs.readdirSync(buildDir()))
        if (/^veltrane-core\.[0-9a-f]+\.(js|wasm)$/.test(f))
            fs.copyFileSync(path.join(buildDir(), f), path.join(core, f.replace(/\.[0-9a-f]+\./, '.')));
    execFileSync(process.execPath, [path.join(web, 'tools/build.mjs'), '--core', core, '--out', next, '--stamp', 'next version'], { stdio: 'pipe' });
    return next;
}

eachBrowser(test, (name) => {
    let dir, browser;
    test.before(async () => {
        dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-web-offline-'));
        browser = await launch(name);
    });
    test.after(async () => {
        await browser?.close();
        fs.rmSync(dir, { recursive: true, force: true });
    });

    test('with the server gone a reload still computes and lists the setups', async () => {
        const server = await startServer();
        const page = await openPage(browser, server.url);
        await controlled(page);
        await page.evaluate(() => { document.getElementById('setup-name').value = 'Offline'; });
        await page.click('#save-form button[type="submit"]');
        await page.waitForFunction(() => /revision 1/.test(document.getElementById('garage-status').textContent));
        await server.close();
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === 'garage');
        assert.deepEqual(await page.$$eval('#setup-list li .what', (l) => l.map((i) => i.firstChild.textContent)), ['Offline']);
        await typeInputs(page, { frontpulley: '36' });
        const shown = await shownResults(page);
        assert.equal(shown.frontpulley_screen, '36T');
        assert.notEqual(shown.finalratio, '');
        assert.deepEqual(page.errors, []);
        await page.close();
    });

    test('a new version waits for the next start', async () => {
        const first = buildDir();
        const next = nextVersion(dir);
        let folder = first;
        const server = await serve(() => folder, 0);
        const url = `http://127.0.0.1:${server.address().port}/`;
        try {
            const page = await openPage(browser, url);
            await controlled(page);
            const old = await buildOf(page);
            folder = next;
            await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
            await page.waitForFunction(() => /update is ready/.test(document.getElementById('update-note').textContent));
            await page.reload();
            await page.waitForFunction(() => document.documentElement.dataset.ready === 'garage');
            assert.equal(await buildOf(page), old, 'a reload under the open page keeps its version');
            await page.close(); // the last page of the old version: the next start is the new one
            const again = await openPage(browser, url);
            assert.notEqual(await buildOf(again), old);
            assert.equal(await buildOf(again), fs.readFileSync(path.join(next, 'index.html'), 'utf8').match(/veltrane-build" content="(\w+)/)[1]);
            const caches = await again.evaluate(async () => caches.keys());
            assert.equal(caches.filter((c) => c.startsWith('veltrane-')).length, 1);
            await again.close();
        } finally {
            await new Promise((r) => server.close(r));
        }
    });

    test('a page left for another app lets the new version take over, and computes on', async () => {
        const first = buildDir();
        const next = nextVersion(dir);
        let folder = first;
        const server = await serve(() => folder, 0);
        const url = `http://127.0.0.1:${server.address().port}/`;
        try {
            const page = await openPage(browser, url);
            await controlled(page);
            const old = await buildOf(page);
            folder = next;
            await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
            await page.waitForFunction(() => /update is ready/.test(document.getElementById('update-note').textContent));
            // Another tab in front: the page is hidden, as when the phone
            // shows another app.
            const other = await browser.newPage();
            await other.bringToFront();
            await page.waitForFunction(async () => {
                const reg = await navigator.serviceWorker.getRegistration();
                return reg.waiting === null && reg.active && reg.installing === null;
            });
            await page.bringToFront();
            assert.equal(await buildOf(page), old, 'the open page keeps its version');
            const before = await page.$eval('#in-frontpulley', (e) => e.value);
            await page.click('#in-frontpulley + button');
            assert.equal(await page.$eval('#tooth-frontpulley', (e) => e.textContent), `${Number(before) + 1}T`);
            await other.goto(url);
            await other.waitForFunction(() => document.documentElement.dataset.ready === 'garage');
            assert.notEqual(await buildOf(other), old, 'the next start is the new version');
            await other.close();
            await page.close();
        } finally {
            await new Promise((r) => server.close(r));
        }
    });

    test('the manifest has no installability errors', { skip: name !== 'chromium' && 'Chromium\'s DevTools report installability' }, async () => {
        const server = await startServer();
        const page = await openPage(browser, server.url);
        await controlled(page);
        const session = await page.createCDPSession();
        const manifest = await session.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, []);
        const parsed = JSON.parse(manifest.data);
        assert.deepEqual(parsed.icons.map((i) => `${i.sizes} ${i.purpose}`).sort(), ['192x192 any', '512x512 maskable']);
        const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        await page.close();
        await server.close();
    });
});
