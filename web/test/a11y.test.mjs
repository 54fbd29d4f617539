// Accessible: axe-core finds no violation (WCAG 2.1 A and AA, contrast
// included) in the page as it starts, with an input refused, with a
// dialog open and on a laptop's width; the inputs work from the keyboard
// alone; the results are a polite live region; every control a finger
// presses on the phone is at least 44 px each way.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import test from 'node:test';
import { eachBrowser, laptop, launch, openPage, phone, startServer, typeInputs } from './harness.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

async function violations(page) {
    if (!(await page.evaluate(() => 'axe' in window)))
        await page.addScriptTag({ path: axePath });
    const result = await page.evaluate(async () => {
        const r = await window.axe.run(document, { runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] });
        return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
    });
    return result;
}

eachBrowser(test, (name) => {
    let server, browser;
    test.before(async () => {
        server = await startServer();
        browser = await launch(name);
    });
    test.after(async () => {
        await browser?.close();
        await server?.close();
    });

    test('axe-core finds no violation', async () => {
        for (const viewport of [phone, laptop]) {
            const page = await openPage(browser, server.url, viewport);
            assert.deepEqual(await violations(page), [], `at ${viewport.width} px`);
            await typeInputs(page, { reartiresize: '61.95' });
            assert.deepEqual(await violations(page), [], 'with an input refused');
            await typeInputs(page, { reartiresize: '61.0' });
            for (const box of ['#solve-pulleys input[value="frontpulley"]', '#solve-pulleys input[value="pulley_rear"]'])
                await page.click(box);
            await page.click('#solve-form button[type="submit"]');
            const setup = `Axe ${viewport.width}`;
            await page.evaluate((n) => { document.getElementById('setup-name').value = n; }, setup);
            await page.click('#save-form button[type="submit"]');
            await page.waitForFunction(() => /^Saved/.test(document.getElementById('garage-status').textContent));
            assert.deepEqual(await violations(page), [], 'with solver rows and a setup');
            await page.click(`button[aria-label="QR code of ${setup}"]`);
            await page.waitForSelector('#qr-picture svg');
            assert.deepEqual(await violations(page), [], 'with the QR code open');
            await page.close();
        }
    });

    test('the inputs work from the keyboard alone and the results are a polite live region', async () => {
        const page = await openPage(browser, server.url);
        const live = await page.$eval('#result-list', (e) => e.getAttribute('aria-live'));
        assert.equal(live, 'polite');
        // Tab from the preset list reaches the first input in the reading order.
        await page.focus('#modelname');
        await page.keyboard.press('Tab');
        const first = await page.evaluate(() => window.veltrane.core.readingOrder[0]);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'in-' + first);
        const before = await page.$eval('#in-' + first, (e) => e.value);
        const tooth = await page.$eval('#tooth-' + first, (e) => e.textContent);
        await page.keyboard.press('ArrowUp');
        const after = await page.$eval('#in-' + first, (e) => e.value);
        assert.equal(after, String(Number(before) + 1));
        assert.equal(await page.$eval('#in-' + first, (e) => e.getAttribute('aria-valuenow')), after);
        assert.notEqual(await page.$eval('#tooth-' + first, (e) => e.textContent), tooth);
        // Every input is a spin button named by the core's label, with its value.
        const labels = await page.evaluate(() => window.veltrane.core.readingOrder.map((n) => window.veltrane.core.input(n).label));
        const values = await page.evaluate(() => window.veltrane.core.readingOrder.map((n) => window.veltrane.state.inputs[n]));
        const spins = [];
        for (const [i, label] of labels.entries()) {
            const node = await page.$(`aria/${label}[role="spinbutton"]`);
            assert.ok(node, `no spin button named ${label}`);
            spins.push(await node.evaluate((e) => e.value));
            assert.equal(spins[i], values[i]);
        }
        await page.close();
    });

    test('every control a finger presses is at least 44 px each way on the phone', async () => {
        const page = await openPage(browser, server.url, phone);
        const small = await page.evaluate(() => [...document.querySelectorAll('button, select, input:not([type="checkbox"]):not([type="radio"]):not([type="file"]), textarea, label.button, .units label, label.check, summary')]
            .filter((e) => e.offsetParent !== null)
            .map((e) => [e.id || e.getAttribute('aria-label') || e.textContent.trim(), e.getBoundingClientRect()])
            .filter(([, r]) => r.width < 44 || r.height < 44)
            .map(([n, r]) => `${n} ${Math.round(r.width)}×${Math.round(r.height)}`));
        assert.deepEqual(small, []);
        await page.close();
    });
});
