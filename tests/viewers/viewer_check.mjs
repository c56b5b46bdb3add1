// A tile set shown in a real web viewer in headless Chromium: the converter
// makes the set and the same viewer shows it beside the plain panorama, served
// on loopback, at views that matter (straight ahead, a face edge, the nadir,
// zoomed in). Each view's screenshot must not be blank, must have asked for
// tiles of the level it needs, and must agree with the plain panorama's.
//   node viewer_check.mjs --converter PATH --modules DIR --source IMAGE
//                         --work DIR --viewer pannellum|marzipano|psv
//                         [--min-psnr DB]
// Prints one line a view and "N passed, N failed"; exits 1 on any failure.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) {
    args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
const modules = path.resolve(args.modules);
const work = path.resolve(args.work);
const viewer = args.viewer;
const minPsnr = parseFloat(args['min-psnr'] || '30');
const puppeteer = createRequire(path.join(modules, 'x.js'))('puppeteer-core');

// Where each viewer's scripts are, under /modules/.
const scriptBase = {
    pannellum: '/modules/pannellum/build/',
    marzipano: '/modules/marzipano/dist/',
    psv: '/modules/',
}[viewer];

// The plain panorama in the same viewer, at the view in the address.
const plainPages = {
    pannellum: `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="/modules/pannellum/build/pannellum.css">
<script src="/modules/pannellum/build/pannellum.js"></script>
<style>html,body{margin:0;width:100%;height:100%;overflow:hidden}#p{width:100%;height:100%}</style>
</head><body><div id="p"></div><script>
var v = {}; location.hash.slice(1).split('&').forEach(function (p) { var q = p.split('='); v[q[0]] = parseFloat(q[1]); });
pannellum.viewer('p', { type: 'equirectangular', panorama: 'pano.jpg', autoLoad: true,
  showControls: false, yaw: v.yaw, pitch: v.pitch, hfov: v.hfov, minHfov: 1, maxHfov: 120 });
</script></body></html>`,
    marzipano: `<!DOCTYPE html><html><head><meta charset="utf-8">
<script src="/modules/marzipano/dist/marzipano.js"></script>
<script src="set/data.js"></script>
<style>html,body{margin:0;width:100%;height:100%;overflow:hidden}#p{width:100%;height:100%}</style>
</head><body><div id="p"></div><script>
var v = {}; location.hash.slice(1).split('&').forEach(function (p) { var q = p.split('='); v[q[0]] = parseFloat(q[1]); });
var d = Math.PI / 180;
var viewer = new Marzipano.Viewer(document.getElementById('p'));
var box = document.getElementById('p');
var fov = 2 * Math.atan(Math.tan(v.hfov * d / 2) * box.clientHeight / box.clientWidth);
var view = new Marzipano.RectilinearView({ yaw: v.yaw * d, pitch: -v.pitch * d, fov: fov },
  Marzipano.RectilinearView.limit.traditional(APP_DATA.scenes[0].faceSize, 120 * d));
viewer.createScene({ source: Marzipano.ImageUrlSource.fromString('pano.jpg'),
  geometry: new Marzipano.EquirectGeometry([{ width: PANO_WIDTH }]), view: view }).switchTo();
</script></body></html>`,
    psv: `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="/modules/@photo-sphere-viewer/core/index.css">
<script type="importmap">{ "imports": { "three": "/modules/three/build/three.module.js",
  "@photo-sphere-viewer/core": "/modules/@photo-sphere-viewer/core/index.module.js" } }</script>
<style>html,body{margin:0;width:100%;height:100%;overflow:hidden}#p{width:100%;height:100%}</style>
</head><body><div id="p"></div><script type="module">
import { Viewer } from '@photo-sphere-viewer/core';
var v = {}; location.hash.slice(1).split('&').forEach(function (p) { var q = p.split('='); v[q[0]] = parseFloat(q[1]); });
var d = Math.PI / 180;
window.viewer = new Viewer({ container: document.getElementById('p'), panorama: 'pano.jpg',
  defaultYaw: v.yaw * d, defaultPitch: v.pitch * d, minFov: 1, maxFov: 120, navbar: false,
  loadingTxt: '', mousewheel: false });
window.viewer.addEventListener('ready', function () { window.viewer.zoom(100 * (120 - v.hfov) / 119); }, { once: true });
</script></body></html>`,
};

// The views: [name, yaw, pitch, hfov].
const views = [
    ['ahead', 0, 0, 90],
    ['face-edge', 45, 10, 60],
    ['nadir', 30, -90, 90],
    ['zoomed-in', 20, 5, 25],
];

// A PNG's RGB samples (8-bit RGB or RGBA, not interlaced, as Chromium writes).
function decodePng(bytes) {
    let offset = 8, width = 0, height = 0, channels = 0;
    const idat = [];
    while (offset < bytes.length) {
        const length = bytes.readUInt32BE(offset);
        const type = bytes.toString('latin1', offset + 4, offset + 8);
        const data = bytes.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            channels = {2: 3, 6: 4}[data[9]];
        } else if (type === 'IDAT') {
            idat.push(data);
        }
        offset += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const out = Buffer.alloc(width * height * 3);
    let previous = Buffer.alloc(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? row[x - channels] : 0;
            const b = previous[x];
            const c = x >= channels ? previous[x - channels] : 0;
            let add = 0;
            if (filter === 1)
                add = a;
            else if (filter === 2)
                add = b;
            else if (filter === 3)
                add = (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b),
                      pc = Math.abs(p - c);
                add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            row[x] = (row[x] + add) & 255;
        }
        for (let x = 0; x < width; ++x) {
            for (let k = 0; k < 3; ++k) out[(y * width + x) * 3 + k] = row[x * channels + k];
        }
        previous = row;
    }
    return {width, height, rgb: out};
}

function psnr(a, b) {
    let sum = 0;
    for (let i = 0; i < a.rgb.length; ++i) {
        const d = a.rgb[i] - b.rgb[i];
        sum += d * d;
    }
    const mse = sum / a.rgb.length;
    return mse === 0 ? 99 : 10 * Math.log10(255 * 255 / mse);
}

// The spread of an image's values: a blank or single-colour page has none.
function spread(image) {
    let sum = 0, squares = 0;
    for (const v of image.rgb) {
        sum += v;
        squares += v * v;
    }
    const mean = sum / image.rgb.length;
    return Math.sqrt(squares / image.rgb.length - mean * mean);
}

// Serves work/ at / and modules at /modules/; remembers every path asked.
function serve(requested) {
    const types = {
        '.html': 'text/html',
        '.js': 'text/javascript',
        '.mjs': 'text/javascript',
        '.css': 'text/css',
        '.json': 'application/json',
        '.jpg': 'image/jpeg',
        '.png': 'image/png',
        '.webp': 'image/webp',
        '.xml': 'text/xml'
    };
    const server = http.createServer((request, response) => {
        const url = decodeURIComponent(request.url.split('?')[0]);
        requested.push(url);
        const file =
            url.startsWith('/modules/') ? path.join(modules, url.slice(9)) : path.join(work, url);
        fs.readFile(file, (error, data) => {
            if (error) {
                response.writeHead(404);
                response.end();
                return;
            }
            response.writeHead(
                200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
            response.end(data);
        });
    });
    return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function settle(page, requested) {
    // Until no request has been made for a second and a half (15 s at most).
    let count = -1, quiet = 0;
    for (let waited = 0; waited < 15000 && quiet < 1500; waited += 250) {
        await new Promise(r => setTimeout(r, 250));
        if (requested.length === count)
            quiet += 250;
        else {
            quiet = 0;
            count = requested.length;
        }
    }
    await new Promise(r => setTimeout(r, 500));
}

async function main() {
    fs.mkdirSync(work, {recursive: true});
    fs.copyFileSync(args.source, path.join(work, 'pano.jpg'));
    const set = path.join(work, 'set');
    execFileSync(
        args.converter,
        [
            '--to', 'tiles', args.source, set, '--viewer', viewer, '--tile-size', '256',
            '--viewer-base', scriptBase, '--force'
        ],
        {stdio: 'inherit'});
    const width = parseInt(
        execFileSync('/usr/bin/file', [args.source]).toString().match(/, (\d+) ?x ?\d+,/)[1]);
    fs.writeFileSync(
        path.join(work, 'plain.html'), plainPages[viewer].replace('PANO_WIDTH', width));
    const requested = [];
    const server = await serve(requested);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: [
            '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
            '--ignore-gpu-blocklist', '--window-size=640,480'
        ]
    });
    let passed = 0, failed = 0;
    try {
        for (const [name, yaw, pitch, hfov] of views) {
            const shots = {};
            let asked = [];
            for (const kind of ['set/index.html', 'plain.html']) {
                const page = await browser.newPage();
                await page.setViewport({width: 640, height: 480});
                page.on('pageerror', error => console.log(`${kind}: ${error.message}`));
                page.on('console', message => {
                    if (message.type() === 'error') console.log(`${kind}: ${message.text()}`);
                });
                const before = requested.length;
                await page.goto(`${origin}/${kind}#yaw=${yaw}&pitch=${pitch}&hfov=${hfov}`);
                await settle(page, requested);
                const file = path.join(
                    work, `${viewer}-${name}-${kind.startsWith('set') ? 'tiles' : 'plain'}.png`);
                await page.screenshot({path: file});
                shots[kind] = decodePng(fs.readFileSync(file));
                if (kind.startsWith('set')) asked = requested.slice(before);
                await page.close();
            }
            const tiles =
                asked.filter(url => url.startsWith('/set/') && /\.(jpg|png|webp)$/.test(url));
            const db = psnr(shots['set/index.html'], shots['plain.html']);
            const problems = [];
            if (spread(shots['set/index.html']) < 10) problems.push('blank');
            if (tiles.length === 0) problems.push('no tiles asked');
            if (db < minPsnr) problems.push(`PSNR ${db.toFixed(1)} dB under ${minPsnr}`);
            console.log(
                `${viewer} ${name}: ${tiles.length} tiles asked, PSNR ${
                    db.toFixed(2)} dB against the plain panorama` +
                (problems.length ? ` FAILED (${problems.join(', ')})` : ''));
            problems.length ? ++failed : ++passed;
        }
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
}

main().catch(error => {
    console.error(error);
    process.exit(1);
});
