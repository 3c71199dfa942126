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

  await clickEverything(context, page, base);

  assert.deepEqual(errors, []);
  await context.close();
}

// Every entry of the folder tree and every link of the home page is clicked: the script addresses are text
// in both, a data: document opens only outside the site, and nothing that any of them holds ever runs.
async function clickEverything(context, page, base) {
  const dialogs = [];
  const popups = [];
  const watch = p => p.on('dialog', d => { dialogs.push(d.message()); d.dismiss().catch(() => {}); });
  watch(page);
  context.on('page', p => { popups.push(p); watch(p); });
  const tree = page.frame({ name: 'treeframe' });
  const settle = () => page.waitForTimeout(50);

  // Every folder open, so that every entry can be clicked.
  for (let closed; (closed = tree.locator('.ft-tree button[aria-expanded="false"]')).count && await closed.count();)
    await closed.first().click();
  // As browsers read a scheme: controls and blanks dropped, letters in any case.
  const scriptLinks = frame => frame.locator('a[href]').evaluateAll(
    links => links.filter(a => /^(java|vb)script:/i.test(a.getAttribute('href').replace(/[\u0000-\u0020]/g, ''))).length);
  assert.equal(await scriptLinks(tree), 0, 'no tree entry links to a script address');
  for (const name of ['Script link', 'Spaced script', 'VB script', 'Disguised script', 'Script folder'])
    assert.ok(await tree.getByText(name, { exact: true }).isVisible(), `${name} is shown as text`);
  const dataTarget = await tree.getByText('Data page', { exact: true }).evaluate(e => e.closest('a').target);
  assert.equal(dataTarget, '_blank', 'a data: document opens outside the site');

  const entries = tree.locator('.ft-tree a, .ft-tree button, .ft-tree span.ft-link');
  const count = await entries.count();
  const started = Date.now();
  await page.bringToFront();
  for (let i = 0; i < count; i++) {
    const entry = entries.nth(i);
    // A folder's button closes it and opens it again, so that the entries after it stay shown.
    const clicks = await entry.evaluate(e => e.tagName === 'BUTTON') ? 2 : 1;
    for (let c = 0; c < clicks; c++) {
      await entry.click();
      await settle();
      await page.bringToFront(); // a window that a link opened must not leave the site in the background
    }
  }
  console.log(`# ${count} tree entries clicked in ${Date.now() - started} ms`);
  const homeStarted = Date.now();

  // The home page is the link file as published: the script addresses are its text, not its links. It is
  // opened on a page of its own, where each click starts from the page itself.
  const home = await context.newPage();
  watch(home);
  await home.goto(base + 'home.html');
  assert.equal(await scriptLinks(home.mainFrame()), 0, 'the home page links to no script address');
  assert.ok((await home.textContent('body')).includes('Script link'));
  assert.equal(await home.locator('a[href^="data:"]').getAttribute('target'), '_blank');
  const links = await home.locator('a').count();
  for (let i = 0; i < links; i++) {
    if (!home.url().endsWith('/home.html'))
      await home.goto(base + 'home.html');
    await home.locator('a').nth(i).click();
    await home.waitForTimeout(50);
    await home.bringToFront();
  }
  popups.push(home);
  console.log(`# ${links} links of the home page clicked in ${Date.now() - homeStarted} ms`);

  for (const p of popups)
    assert.equal(await p.evaluate(() => window.pwned).catch(() => undefined), undefined, `ran in ${p.url()}`);
  for (const frame of page.frames())
    assert.equal(await frame.evaluate(() => window.pwned).catch(() => undefined), undefined, `ran in ${frame.url()}`);
  assert.deepEqual(dialogs, [], 'no script showed a dialog');
  for (const p of popups)
    await p.close().catch(() => {});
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
