// The page as a phone shows it (390 × 844) and as a laptop does, from
// Debian's Chromium: docs/web-phone.png and docs/web-laptop.png.
//   node tools/screenshot.mjs   (VELTRANE_WEB_BUILD)
import path from 'node:path';
import { laptop, launch, openPage, phone, root, startServer } from '../test/harness.mjs';

const server = await startServer();
const browser = await launch('chromium');
try {
    for (const [name, viewport] of [['web-phone.png', phone], ['web-laptop.png', { ...laptop, height: 1000 }]]) {
        const page = await openPage(browser, server.url, viewport);
        await page.select('#modelname', '0');
        const file = path.join(root, 'docs', name);
        await page.screenshot({ path: file });
        console.log(file);
        await page.close();
    }
} finally {
    await browser.close();
    await server.close();
}
