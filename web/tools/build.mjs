// Builds the page into one folder that any static host can serve: the
// page's files and the wasm core under names that carry a hash of their
// content (an old page never meets a new core), the icons made from the
// program's own icon, the web app manifest, and the service worker with
// the list of every file of this version.
//
//   node tools/build.mjs --core DIR [--out DIR]
//
// DIR of --core holds the wasm core's module (.js) and binary (.wasm).
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const root = path.dirname(web);

const { values: opts } = parseArgs({
    options: {
        core: { type: 'string' },
        out: { type: 'string', default: path.join(root, 'build-web') },
        // A comment in index.html: a new version of the same files, for
        // the test of an update.
        stamp: { type: 'string' },
    },
});
if (!opts.core) {
    console.error('usage: node tools/build.mjs --core DIR [--out DIR]');
    process.exit(2);
}

const hash = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 12);
const hashedName = (name, bytes) => {
    const ext = name.endsWith('.webmanifest') ? '.webmanifest' : path.extname(name);
    return `${name.slice(0, -ext.length)}.${hash(bytes)}${ext}`;
};

// The program's name, version and description, as the top-level CMake
// project states them.
function project() {
    const text = fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8');
    const m = /project\(\s*(\w+)\s+VERSION\s+([\d.]+)\s+DESCRIPTION\s+"([^"]*)"/.exec(text);
    if (!m)
        throw new Error('CMakeLists.txt: no project() with VERSION and DESCRIPTION');
    return { name: m[1], version: m[2], description: m[3] };
}

// Square PNGs of the program's icon: 192 px for the launcher and the
// installed page's lists, 512 px maskable for splash screens and shaped
// launchers, which keep only the central safe circle of it, so the spanner
// sits inside that on a full-bleed background.
function icons() {
    const svg = fs.readFileSync(path.join(root, 'resources/icons/veltrane.svg'), 'utf8');
    const inner = svg.replace(/<\?xml[^>]*\?>/, '').replace(/<!--[\s\S]*?-->/g, '');
    const maskable = '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">'
        + '<rect width="128" height="128" fill="#1c4b9e"/>'
        + inner.replace('<svg ', '<svg x="16" y="16" ').replace(/width="128" height="128"/, 'width="96" height="96"')
        + '</svg>';
    // pngquant's palette halves the bytes with no difference to be seen.
    const render = (source, size) => execFileSync('pngquant', ['--speed', '1', '-'], {
        input: execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-f', 'png'],
            { input: source, maxBuffer: 1 << 24 }),
        maxBuffer: 1 << 24,
    });
    return [
        { name: 'icon-192.png', bytes: render(svg, 192), size: 192, purpose: 'any' },
        { name: 'icon-maskable-512.png', bytes: render(maskable, 512), size: 512, purpose: 'maskable' },
    ];
}

function build() {
    const app = path.join(web, 'app');
    const files = new Map(); // source name -> bytes
    for (const name of fs.readdirSync(app))
        if (name !== 'index.html' && name !== 'sw.js')
            files.set(name, fs.readFileSync(path.join(app, name)));
    files.set('qr-encoder.js', fs.readFileSync(path.join(web, 'node_modules/uqr/dist/index.mjs')));
    const coreFiles = fs.readdirSync(opts.core).filter((n) => /\.(m?js|wasm)$/.test(n));
    if (!coreFiles.some((n) => n.endsWith('.wasm')))
        throw new Error(`${opts.core}: no .wasm file: build the wasm core first`);
    for (const name of coreFiles)
        files.set(name, fs.readFileSync(path.join(opts.core, name)));

    const info = project();
    const iconList = icons();
    for (const icon of iconList)
        files.set(icon.name, icon.bytes);

    const names = new Map(); // source name -> hashed name
    for (const [name, bytes] of files)
        names.set(name, hashedName(name, bytes));

    const manifest = {
        id: './',
        name: info.name,
        short_name: info.name,
        description: info.description,
        start_url: './',
        scope: './',
        display: 'standalone',
        orientation: 'any',
        background_color: '#ffffff',
        theme_color: '#1c4b9e',
        icons: iconList.map((i) => ({
            src: names.get(i.name), sizes: `${i.size}x${i.size}`, type: 'image/png', purpose: i.purpose,
        })),
    };
    const manifestBytes = Buffer.from(JSON.stringify(manifest, null, 2) + '\n');
    files.set('manifest.webmanifest', manifestBytes);
    names.set('manifest.webmanifest', hashedName('manifest.webmanifest', manifestBytes));

    // index.html names every other file: modules through the import map,
    // the rest by attribute.
    const imports = {};
    for (const [name, hashed] of names)
        if (/\.(m?js|wasm)$/.test(name))
            imports['./' + name] = './' + hashed;
    let html = fs.readFileSync(path.join(app, 'index.html'), 'utf8');
    html = html.replace('<!-- import map -->',
        `<script type="importmap">${JSON.stringify({ imports })}</script>`);
    // The modules and the core's binary are asked for at once, not each
    // only when the one before it has arrived.
    const preloads = [...names].filter(([n]) => /\.js$/.test(n) && n !== 'main.js')
        .map(([, h]) => `<link rel="modulepreload" href="${h}">`)
        .concat([...names].filter(([n]) => n.endsWith('.wasm'))
            .map(([, h]) => `<link rel="preload" href="${h}" as="fetch" type="application/wasm" crossorigin>`));
    html = html.replace('<!-- preloads -->', preloads.join('\n'));
    html = html.replace(/(href|src)="([^"#:]+)"/g, (all, attr, ref) => {
        if (!names.has(ref))
            return all;
        return `${attr}="${names.get(ref)}"`;
    });
    html = html.replaceAll('@VERSION@', info.version);
    if (opts.stamp)
        html = html.replace('</head>', `<!-- ${opts.stamp.replace(/--/g, '')} -->\n</head>`);
    // The version names every file: the page can tell which it runs.
    const version = hash(html);
    html = html.replace('<meta charset="utf-8">', `<meta charset="utf-8">\n<meta name="veltrane-build" content="${version}">`);

    fs.rmSync(opts.out, { recursive: true, force: true });
    fs.mkdirSync(opts.out, { recursive: true });
    for (const [name, bytes] of files)
        fs.writeFileSync(path.join(opts.out, names.get(name)), bytes);
    fs.writeFileSync(path.join(opts.out, 'index.html'), html);
    const cached = ['./index.html', ...[...names.values()].map((n) => './' + n)];
    const sw = fs.readFileSync(path.join(app, 'sw.js'), 'utf8')
        .replace("'@VERSION@'", JSON.stringify(version))
        .replace('@FILES@', JSON.stringify(cached, null, 4));
    fs.writeFileSync(path.join(opts.out, 'sw.js'), sw);
    console.log(`build-web: version ${version}, ${cached.length + 1} files in ${opts.out}`);
}

build();
