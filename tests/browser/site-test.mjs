// Opens a published sample site in headless Chromium, once served over http on loopback and once from
// file://, and checks the folder tree in the left frame: it is drawn, folders open and close, links reach
// the content frame or a new window with their full addresses, and hostile titles stay text.
//
// node site-test.mjs PUBLISHER IMAGES_DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [publisher, imagesDir] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'stravio-site-'));
const site = path.join(work, 'site');
execFileSync(publisher, [site, imagesDir], { stdio: 'inherit' });

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, name);
    if (dir && fs.existsSync(candidate))
      return candidate;
  }
  throw new Error(`${name} is not on PATH`);
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.svg': 'image/svg+xml' };

// A static server for the site alone; nothing outside it is served.
function serve(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function checkSite(browser, base) {
  const context = await browser.newContext();
  // The web addresses of the sample never leave the machine: they are answered here.
  const reached = [];
  await context.route(/example\.com/, route => {
    reached.push(route.request().url());
    route.fulfill({ contentType: 'text/html', body: '<title>Reached</title><p id=marker>web page</p>' });
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(String(e)));
  await page.goto(base + 'index.html');

  const tree = page.frame({ name: 'treeframe' });
  const content = () => page.frame({ name: 'basefrm' });
  assert.ok(tree, 'the tree frame exists');
  await tree.waitForSelector('.ft-tree');

  // The home page in the content frame is the link file; its hostile title and notes are text.
  await content().waitForSelector('h1');
  assert.equal(await content().textContent('h1'), 'Sample links');
  assert.ok((await content().content()).includes('&lt;script&gt;top.pwned=3&lt;/script&gt;'));

  // The top folder is open, the folder the editor had expanded too, the other one is closed.
  const entry = name => tree.getByText(name, { exact: true });
  assert.ok(await entry('Sample links').isVisible());
  assert.ok(await entry('Local page').isVisible());
  assert.ok(await entry('Shown at start').isVisible(), 'clickOnNode opened the folder');
  assert.equal(await entry('Inside page').count(), 0, 'a closed folder shows no children');

  // A click on a folder opens it, another closes it; the keyboard does the same.
  await entry('Closed folder').click();
  assert.ok(await entry('Inside page').isVisible());
  await entry('Closed folder').click();
  assert.ok(!(await entry('Inside page').isVisible()));
  await entry('Closed folder').focus();
  await page.keyboard.press('Enter');
  assert.ok(await entry('Inside page').isVisible());
  await page.keyboard.press('ArrowLeft');
  assert.ok(!(await entry('Inside page').isVisible()));

  // A local link (kind 0) loads into the content frame, relative to the site.
  await entry('Local page').click();
  await content().waitForURL(base + 'pages/local.html');
  assert.equal(await content().textContent('#marker'), 'local page');

  // Kind 2 opens its full web address in the content frame.
  await entry('Web in the content frame').click();
  await content().waitForURL('https://secure.example.com/same.html');

  // Kind 1 opens a new window at the address with its "http://" put back.
  const [popup] = await Promise.all([context.waitForEvent('page'), entry('Web in a new window').click()]);
  await popup.waitForLoadState();
  assert.equal(popup.url(), 'http://www.example.com/new.html');

  // A folder with a web address shows its page in the content frame and opens.
  await entry('Web folder').click();
  await content().waitForURL('http://www.example.com/folder.html');
  assert.ok(await entry('In the web folder').isVisible());
  assert.deepEqual(reached, ['https://secure.example.com/same.html', 'http://www.example.com/new.html',
                             'http://www.example.com/folder.html']);

  // Hostile and foreign titles are shown exactly, as text, and run nothing.
  const hostile = '<img src=x onerror="top.pwned=1"><script>top.pwned=2</script>';
  assert.ok(await entry(hostile).isVisible());
  assert.ok(await entry('\u4e2d\u6587 Caf\u00e9 "quoted" \\').isVisible());
  assert.equal(await tree.locator('.ft-tree script, .ft-tree img[src="x"]').count(), 0);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  await entry(hostile).click();
  await content().waitForURL(base + 'pages/local.html');
  assert.equal(await page.evaluate(() => window.pwned), undefined);

  assert.deepEqual(errors, []);
  await context.close();
}

const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];
const browser = await chromium.launch({
  executablePath: findOnPath('chromium'),
  headless: true,
  args,
  // The sandbox cannot start as root, and only then is it switched off.
  chromiumSandbox: process.getuid() !== 0,
});
let failed = false;
const server = await serve(site);
try {
  for (const base of [`http://127.0.0.1:${server.address().port}/`, pathToFileURL(site).href + '/']) {
    try {
      await checkSite(browser, base);
      console.log(`ok - ${base}`);
    } catch (e) {
      failed = true;
      console.log(`not ok - ${base}\n${e.stack}`);
    }
  }
} finally {
  server.close();
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
