// What the browser tests share: the built page served on the loopback
// address, and Debian's Chromium or Firefox ESR driven by puppeteer-core
// (never a browser of its own: PUPPETEER_SKIP_DOWNLOAD, and the executable
// named). VELTRANE_WEB_BUILD names the built page (scripts/web.sh sets it).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../tools/serve.mjs';

export const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
export const root = path.dirname(web);

export function buildDir() {
    const dir = process.env.VELTRANE_WEB_BUILD || path.join(root, 'build-web');
    if (!fs.existsSync(path.join(dir, 'index.html')))
        throw new Error(`${dir}: no built page; run scripts/web.sh (or set VELTRANE_WEB_BUILD)`);
    return dir;
}

export const browsers = {
    chromium: { browser: 'chrome', executablePath: process.env.VELTRANE_CHROMIUM || '/usr/bin/chromium' },
    firefox: { browser: 'firefox', executablePath: process.env.VELTRANE_FIREFOX || '/usr/bin/firefox-esr' },
};

// The browsers to test in: VELTRANE_WEB_BROWSERS="chromium firefox" by default.
export function browserNames() {
    return (process.env.VELTRANE_WEB_BROWSERS || 'chromium firefox').split(/\s+/).filter((b) => b);
}

export async function startServer(dir = buildDir()) {
    const server = await serve(dir, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    return { server, url, close: () => new Promise((r) => server.close(r)) };
}

// A browser with a profile of its own, removed when it closes.
export async function launch(name) {
    const b = browsers[name];
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), `veltrane-${name}-`));
    const args = name === 'chromium'
        ? ['--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-gpu']
        : [];
    const browser = await puppeteer.launch({
        browser: b.browser, executablePath: b.executablePath, headless: true, userDataDir: profile, args,
        ...(name === 'firefox' ? { extraPrefsFirefox: { 'dom.serviceWorkers.testing.enabled': true } } : {}),
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return browser;
}

export const phone = { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
export const laptop = { width: 1366, height: 900, deviceScaleFactor: 1 };

// A page opened at the address, ready to compute.
export async function openPage(browser, url, viewport = phone) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'garage');
    page.errors = errors;
    return page;
}

// The native veltrane-calc the CI built: the desktop's texts.
export function calcTool() {
    const tool = process.env.VELTRANE_CALC || path.join(root, 'build/tools/veltrane-calc');
    if (!fs.existsSync(tool))
        throw new Error(`${tool}: build veltrane-calc first (or set VELTRANE_CALC)`);
    return tool;
}

// Sets inputs as a user's typing does: the field's text, its input event,
// then its change event as the field is left.
export async function typeInputs(page, inputs) {
    await page.evaluate((values) => {
        for (const [name, text] of Object.entries(values)) {
            const field = document.getElementById('in-' + name);
            field.value = text;
            field.dispatchEvent(new Event('input', { bubbles: true }));
            field.dispatchEvent(new Event('change', { bubbles: true }));
        }
    }, inputs);
}

// The seventeen result texts as the page shows them, by result name.
export async function shownResults(page) {
    return page.evaluate(() => {
        const out = {};
        for (const r of window.veltrane.core.results) {
            const input = window.veltrane.core.inputs.find((i) => r.name === i.name + '_screen' || r.name === i.name + 'screen');
            out[r.name] = document.getElementById(input ? 'tooth-' + input.name : 'res-' + r.name).textContent;
        }
        return out;
    });
}

// For each browser a test suite of its own, its browser started once.
export function eachBrowser(t, body) {
    for (const name of browserNames())
        t.describe(name, () => body(name));
}
