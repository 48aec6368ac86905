// Loads a page of zentrel-inspect --html in headless Chromium and prints, as JSON, when its map and first
// rows were drawn, when every row was read and when the treemap of the folders was drawn (from the start
// of the navigation; the page of a comparison has no folders, and gives null), and how long each
// pattern takes to filter the names, from the input event to the rows drawn again. For
// bench/page_benchmark.py.
//
//   node page_load.mjs NODE_MODULES PAGE PATTERN...
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, page, ...patterns] = process.argv.slice(2);
const puppeteer = createRequire(path.resolve(modules) + path.sep)('puppeteer-core');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrel-page-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.ZENTREL_CHROMIUM || '/usr/bin/chromium', headless: true, args, protocolTimeout: 600000 });
try {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1280, height: 900 });
  // The first response: a pattern typed as soon as the page is drawn, answered on the rows that have
  // arrived (or, on a page that reads its rows in one piece, once they all have).
  await tab.evaluateOnNewDocument((value) => {
    const typeOnceDrawn = () => {
      if (!document.documentElement || document.documentElement.dataset.drawn !== 'yes') {
        setTimeout(typeOnceDrawn, 1);
        return;
      }
      const input = document.getElementById('name-pattern');
      input.value = value;
      input.dispatchEvent(new Event('input'));
      const answered = () => {
        if (document.getElementById('entries').dataset.pattern === value) window.zentrelFirstResponse = performance.now();
        else requestAnimationFrame(answered);
      };
      requestAnimationFrame(answered);
    };
    setTimeout(typeOnceDrawn, 1);
  }, patterns[0] || '*');
  await tab.goto(pathToFileURL(page).href, { waitUntil: 'load', timeout: 600000 });
  await tab.waitForFunction(() => document.documentElement.dataset.ready === 'yes', { timeout: 600000 });
  // The map and the first rows are drawn from the part of the page before its script; every row is read
  // (and the filter can answer) once the browser has the rest.
  const folders = (await tab.$('#tree')) !== null;
  if (folders) await tab.waitForFunction(() => document.documentElement.dataset.folders === 'yes', { timeout: 600000 });
  const [drawnMs, readyMs, foldersMs] = await tab.evaluate(() =>
    ['zentrel-drawn', 'zentrel-ready', 'zentrel-folders'].map((name) => {
      const mark = performance.getEntriesByName(name)[0];
      return mark ? mark.startTime : null;
    }),
  );
  await tab.waitForFunction(() => window.zentrelFirstResponse !== undefined, { timeout: 600000 });
  const firstResponseMs = await tab.evaluate(() => window.zentrelFirstResponse);
  await tab.$eval('#name-pattern', (input) => {
    input.value = '';
    input.dispatchEvent(new Event('input'));
  });
  await tab.waitForFunction(() => document.getElementById('entries').dataset.pattern === '', { timeout: 600000 });
  const filters = [];
  for (const pattern of patterns) {
    const measured = await tab.evaluate(
      (value) =>
        new Promise((resolve) => {
          const input = document.getElementById('name-pattern');
          const start = performance.now();
          input.value = value;
          input.dispatchEvent(new Event('input'));
          const drawn = () => {
            if (document.getElementById('entries').dataset.pattern !== value) {
              requestAnimationFrame(drawn);
              return;
            }
            // The frame after the rows were replaced is the one that shows them.
            requestAnimationFrame(() => resolve({ ms: performance.now() - start, shown: document.getElementById('entry-count').textContent }));
          };
          requestAnimationFrame(drawn);
        }),
      pattern,
    );
    filters.push({ pattern, ...measured });
  }
  console.log(JSON.stringify({ drawnMs, firstResponseMs, readyMs, foldersMs, filters }));
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
