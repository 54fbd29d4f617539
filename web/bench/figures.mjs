// Figures of the page (printed, never asserted), in Debian's Chromium on
// the built page served locally: its whole download gzipped (goal under
// 150 kB), the time from navigation to a page ready to compute (goal under
// 100 ms), one recalculation in the page against the same function of the
// desktop's core natively (goal within 10x), and the four-pulley solve in
// the page (goal under 5 ms). Wall-clock times on a possibly shared
// machine: the load average is printed beside them.
//   node bench/figures.mjs   (VELTRANE_WEB_BUILD, VELTRANE_CORE_HOST)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, launch, phone, root, startServer } from '../test/harness.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(2)} ms`;

function download(dir) {
    let raw = 0, gz = 0;
    const rows = [];
    for (const name of fs.readdirSync(dir).sort()) {
        const bytes = fs.readFileSync(path.join(dir, name));
        const g = gzipSync(bytes, { level: 9 }).length;
        raw += bytes.length;
        gz += g;
        rows.push(`  ${name.padEnd(36)} ${String(bytes.length).padStart(8)} bytes ${String(g).padStart(8)} gzipped`);
    }
    return { raw, gz, rows };
}

function nativeMicros(fn, request, n) {
    const host = process.env.VELTRANE_CORE_HOST || path.join(root, 'build/web/core/veltrane-core-host');
    if (!fs.existsSync(host))
        return null;
    const r = spawnSync(host, ['--time', String(n)], { input: `${fn}\t${JSON.stringify(request)}\n`, encoding: 'utf8' });
    if (r.status !== 0)
        throw new Error(`${host}: ${r.stderr}`);
    return Number.parseFloat(r.stdout.split('\t')[1]);
}

const dir = buildDir();
const size = download(dir);
console.log(`load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}, ${os.cpus().length} cores`);
console.log(`download: ${size.rows.length} files, ${size.raw} bytes, ${size.gz} bytes gzipped (${(size.gz / 1000).toFixed(1)} kB; goal under 150 kB)`);
for (const row of size.rows)
    console.log(row);

const server = await startServer(dir);
const browser = await launch('chromium');
try {
    // Ready to compute: from the start of the navigation to the first
    // results shown, fresh (network) and from the service worker's cache.
    const fresh = [], cached = [];
    for (let i = 0; i < 7; ++i) {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setViewport(phone);
        for (const list of [fresh, cached]) {
            if (list === fresh)
                await page.goto(server.url);
            else
                await page.reload();
            await page.waitForFunction(() => document.documentElement.dataset.ready === 'garage');
            if (list === fresh)
                await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
            list.push(await page.evaluate(() => {
                const at = (n) => performance.getEntriesByName(n)[0].startTime;
                return { ready: window.veltrane.readyMs, script: at('veltrane-script'), core: at('veltrane-core'), shown: window.veltrane.shownMs };
            }));
        }
        await context.close();
    }
    const of = (list, k) => median(list.map((x) => x[k]));
    console.log(`ready to compute after navigation: median ${ms(of(fresh, 'ready'))} from the network, ${ms(of(cached, 'ready'))} from the service worker (7 loads each; goal under 100 ms)`);
    for (const [what, list] of [['network', fresh], ['service worker', cached]])
        console.log(`  from the ${what}: page script running at ${ms(of(list, 'script'))}, core compiled and started at ${ms(of(list, 'core'))}, gear table and shift shown too at ${ms(of(list, 'shown'))}`);

    const page = await browser.newPage();
    await page.setViewport(phone);
    await page.goto(server.url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'garage');
    const inputs = await page.evaluate(() => ({ ...window.veltrane.state.inputs }));
    const vary = ['frontpulley', 'innercrossover', 'outercrossover', 'pulley_rear'].map((p) => ({ pulley: p, values: '5-80' }));
    const timed = await page.evaluate((vary) => {
        const { core, state, refresh } = window.veltrane;
        const per = (n, fn) => {
            for (let i = 0; i < Math.min(n, 50); ++i)
                fn();
            const t0 = performance.now();
            for (let i = 0; i < n; ++i)
                fn();
            return (performance.now() - t0) / n;
        };
        const solves = [];
        for (let i = 0; i < 5; ++i) {
            const t0 = performance.now();
            const doc = core.solve(state.inputs, { vary, want: '2', tolerance: '0.25', limit: '20' });
            solves.push(performance.now() - t0);
            if (doc.error)
                throw new Error(doc.error);
        }
        return {
            recalc: per(5000, () => core.recalculate(state.inputs)),
            change: per(300, () => refresh()),
            solve: solves.sort((a, b) => a - b)[2],
        };
    }, vary);
    const native = nativeMicros('recalculate', { inputs }, 20000);
    const nativeSolve = nativeMicros('solve', { inputs, want: '2', tolerance: '0.25', limit: '20', vary }, 20);
    console.log(`one recalculation in the page: ${(timed.recalc * 1000).toFixed(1)} us` + (native === null ? ' (no native veltrane-core-host to compare)'
        : `; natively ${native.toFixed(1)} us: ${(timed.recalc * 1000 / native).toFixed(1)}x (goal within 10x)`));
    console.log(`one change in the page (recalculation, gear table, shift, all shown): ${ms(timed.change)}`);
    console.log(`four-pulley solve in the page (four pulleys 5 to 80, median of 5): ${ms(timed.solve)}` + (nativeSolve === null ? ''
        : `; natively ${(nativeSolve / 1000).toFixed(2)} ms`) + ' (goal under 5 ms)');
} finally {
    await browser.close();
    await server.close();
}
