// A small static server for the built page, on the loopback address only.
//   node tools/serve.mjs [--dir DIR] [--port N]
// Port 0 takes a free port; the first line printed is the page's address.
// Hashed files may be kept for ever; index.html and sw.js are asked anew.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
    '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};

// dir is a folder, or a function answering the folder at each request (a
// test that swaps one version of the page for the next).
export function serve(dir, port = 0, host = '127.0.0.1') {
    const folder = typeof dir === 'function' ? dir : () => dir;
    const server = http.createServer((req, res) => {
        const root = path.resolve(folder());
        let pathname;
        try {
            pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        } catch {
            res.writeHead(400).end();
            return;
        }
        if (pathname.endsWith('/'))
            pathname += 'index.html';
        const file = path.join(root, pathname);
        if (!file.startsWith(root + path.sep) || (req.method !== 'GET' && req.method !== 'HEAD')) {
            res.writeHead(req.method === 'GET' ? 404 : 405).end();
            return;
        }
        fs.readFile(file, (err, body) => {
            if (err) {
                res.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
                return;
            }
            const base = path.basename(file);
            const fresh = base === 'index.html' || base === 'sw.js';
            res.writeHead(200, {
                'content-type': types[path.extname(file)] || 'application/octet-stream',
                'cache-control': fresh ? 'no-cache' : 'public, max-age=31536000, immutable',
                'x-content-type-options': 'nosniff',
            });
            res.end(req.method === 'HEAD' ? undefined : body);
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => resolve(server));
    });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
    const { values } = parseArgs({
        options: {
            dir: { type: 'string', default: path.join(path.dirname(web), 'build-web') },
            port: { type: 'string', default: '8080' },
        },
    });
    const server = await serve(values.dir, Number(values.port));
    console.log(`http://127.0.0.1:${server.address().port}/`);
}
