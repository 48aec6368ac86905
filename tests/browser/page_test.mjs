// The page of zentrel-inspect --html in a real browser: Debian's chromium, headless, driven by
// puppeteer-core (which downloads no browser of its own). Three pages: the sample's, a generated cache
// whose index spans several transfer buffers, and one whose names carry markup and script. Each must load
// from file:// with no console error and no request, and its tables, map, sorting, filtering and
// selection must agree with what zentrel-inspect and zentrel-unpack report in text and JSON.
//
//   node page_test.mjs --inspect EXE --unpack EXE --make-sample EXE --make-synthetic EXE --sample CACHE
//                      --modules NODE_MODULES --work DIR [--screenshot PNG]
//
// Without puppeteer-core or chromium the test is skipped (status 77), unless ZENTREL_REQUIRE_BROWSER=1,
// as .ci/run sets it, makes that a failure.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const Chromium = process.env.ZENTREL_CHROMIUM || '/usr/bin/chromium';

function skipOrFail(reason) {
  if (process.env.ZENTREL_REQUIRE_BROWSER === '1') {
    console.error('page_test: ' + reason);
    process.exit(1);
  }
  console.log('page_test: skipped: ' + reason);
  process.exit(77);
}

let puppeteer;
try {
  puppeteer = createRequire(path.resolve(options.modules) + path.sep)('puppeteer-core');
} catch (error) {
  skipOrFail('puppeteer-core is not installed in ' + options.modules + ' (.ci/run installs it)');
}
if (!fs.existsSync(Chromium)) skipOrFail(Chromium + ' is not installed (apt-get install chromium)');

const work = path.resolve(options.work);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const run = (program, args) => execFileSync(program, args, { encoding: 'utf8', maxBuffer: 1 << 30 });

// The JSON report; --check ends with status 1 when it finds anything, which the sample's index has.
function inspectJson(cache) {
  const report = spawnSync(options.inspect, ['--json', '--entries', '--plan', '--check', cache], { encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.ok(report.status === 0 || report.status === 1, report.stderr);
  return JSON.parse(report.stdout)[0];  // one document a file, in an array
}

function writePage(cache, name) {
  const page = path.join(work, name);
  run(options.inspect, ['--html', page, cache]);
  return page;
}

// The names as the text report shows them, by row.
function shownNames(cache) {
  const names = [];
  for (const line of run(options.inspect, ['--entries', cache]).split('\n')) {
    const match = /^ +(\d+) +\d+ +\d+ +(?:\d+|-)  (".*)$/.exec(line);
    if (match) names[Number(match[1])] = match[2];
  }
  return names;
}

// The rows zentrel-unpack selects with `pattern`: the matcher the page's filter must agree with.
function unpackSelects(cache, pattern) {
  // A pattern that selects nothing ends zentrel-unpack with status 1, its manifest written all the same.
  const listed = spawnSync(options.unpack, ['-l', '--json', cache, pattern], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const manifest = JSON.parse(listed.stdout);
  return manifest.entries.map((entry) => entry.rowIndex);
}

let browser;
const problems = [];

async function open(page) {
  const url = pathToFileURL(page).href;
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1280, height: 900 });
  const seen = { problems: [] };
  tab.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') seen.problems.push('console ' + message.type() + ': ' + message.text());
  });
  tab.on('pageerror', (error) => seen.problems.push('page error: ' + error.message));
  tab.on('request', (request) => {
    if (request.url() !== url) seen.problems.push('request: ' + request.url());
  });
  tab.on('requestfailed', (request) => seen.problems.push('failed request: ' + request.url()));
  await tab.goto(url, { waitUntil: 'load' });
  // Drawn at once from the overview, then ready once every row is read.
  await tab.waitForFunction(() => document.documentElement.dataset.drawn === 'yes', { timeout: 20000 });
  await tab.waitForFunction(() => document.documentElement.dataset.ready === 'yes', { timeout: 60000 });
  tab.seen = seen;
  return tab;
}

// The rows of a table that are drawn in its view, top to bottom: their row numbers, whether they are
// selected, and the texts of their cells.
async function drawnRows(tab, table) {
  return tab.$eval('#' + table + ' .vt-body', (body) => {
    const view = body.getBoundingClientRect();
    return [...body.querySelectorAll('.vt-row:not([hidden])')]
      .map((row) => ({ top: row.getBoundingClientRect().top, row: Number(row.dataset.row), selected: row.classList.contains('selected'), cells: [...row.children].map((cell) => cell.textContent) }))
      .filter((row) => row.top >= view.top - 1 && row.top < view.bottom - 1)
      .sort((a, b) => a.top - b.top)
      .map(({ row, selected, cells }) => ({ row, selected, cells }));
  });
}

async function typePattern(tab, pattern) {
  await tab.$eval('#name-pattern', (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input'));
  }, pattern);
  await tab.waitForFunction((value) => document.getElementById('entries').dataset.pattern === value, {}, pattern);
}

// What the map's cell that holds `block` shows: its kind, and whether it has its kind's colour (as the
// legend shows it) from the style sheet. Found in the page itself: one call, not one a cell.
async function cellKind(tab, block) {
  return tab.evaluate((wanted) => {
    const cell = [...document.querySelectorAll('#map .cell')].find((c) => Number(c.dataset.first) <= wanted && wanted < Number(c.dataset.end));
    if (!cell) return null;
    const swatch = document.querySelector('#legend .cell.k-' + cell.dataset.kind);
    const painted = getComputedStyle(cell).backgroundColor;
    return { kind: cell.dataset.kind, painted: painted === getComputedStyle(swatch).backgroundColor && painted !== 'rgba(0, 0, 0, 0)' };
  }, block);
}

// Clicks the map's cell that holds `block` with the mouse.
async function clickCell(tab, block) {
  const box = await tab.evaluate((wanted) => {
    const cell = [...document.querySelectorAll('#map .cell')].find((c) => Number(c.dataset.first) <= wanted && wanted < Number(c.dataset.end));
    if (!cell) return null;
    cell.scrollIntoView({ block: 'center' });
    const { x, y, width, height } = cell.getBoundingClientRect();
    return { x: x + width / 2, y: y + height / 2 };
  }, block);
  assert.ok(box, 'no cell holds block ' + block);
  await tab.mouse.click(box.x, box.y);
}

function noProblems(tab) {
  assert.deepEqual(tab.seen.problems, []);
}

before(async () => {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  // Chromium's sandbox cannot start as root; nowhere else is it turned off.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: Chromium, headless: true, args });
});

after(async () => {
  if (browser) await browser.close();
});

describe('the sample', () => {
  const cache = options.sample;
  let tab;
  let report;
  before(async () => {
    report = inspectJson(cache);
    tab = await open(writePage(cache, 'sample.html'));
  });

  it('loads with no console error and no request, its script and style allowed by the policy', async () => {
    noProblems(tab);
    assert.equal(await tab.$eval('#file-name', (e) => e.textContent), report.file);
    assert.match(await tab.$eval('#summary-lines', (e) => e.textContent), /block size4096 bytes \(4\.0 KiB\)/);
    assert.equal(await tab.title(), 'zentrel-inspect: ' + report.file);
  });

  it('holds the rows that zentrel-inspect reports', async () => {
    const names = shownNames(cache);
    const rows = await drawnRows(tab, 'entries');
    assert.deepEqual(
      rows.map((r) => r.cells),
      report.entries.map((e) => [String(e.rowIndex), String(e.firstBlock), String(e.byteLength), String(e.blocks), names[e.rowIndex]]),
    );
    const extents = await drawnRows(tab, 'extents');
    assert.deepEqual(extents.map((r) => r.cells.slice(0, 3)), report.extents.map((e) => [String(e.rowIndex), String(e.firstBlock), String(e.blockCount)]));
    assert.equal((await drawnRows(tab, 'findings')).length, report.findings.length);
  });

  it('draws each known block as its kind, in its colour', async () => {
    // Block 0 is the index area; a save grows it to blocks 0-100, removing entry 0 (blocks 1-3) and
    // extent 0 (5-7) and cutting entry 1 (100-103) and extent 1 (99-103), which overlap on 100-103.
    const expected = { 0: 'index', 1: 'trim', 6: 'trim', 50: 'growth', 99: 'trim', 101: 'overlap', 200: 'entry', 330: 'entry', 405: 'extent', 450: 'beyond', 511: 'beyond' };
    for (const [block, kind] of Object.entries(expected)) {
      assert.deepEqual(await cellKind(tab, Number(block)), { kind, painted: true }, 'block ' + block);
    }
    assert.equal(await tab.$eval('#map .cell[data-first="200"]', (c) => c.classList.contains('past-end')), true);
  });

  it('selects the rows of a clicked cell', async () => {
    await clickCell(tab, 300);
    assert.deepEqual((await drawnRows(tab, 'entries')).filter((r) => r.selected).map((r) => r.row), [3]);
    assert.equal(await tab.$eval('#entry-count', (e) => e.textContent), '4 entries, 1 selected');
    await clickCell(tab, 101);
    assert.deepEqual((await drawnRows(tab, 'entries')).filter((r) => r.selected).map((r) => r.row), [1]);
    assert.deepEqual((await drawnRows(tab, 'extents')).filter((r) => r.selected).map((r) => r.row), [1]);
    assert.equal(await tab.$eval('#map .cell[data-first="300"]', (c) => c.classList.contains('selected')), false);
    assert.equal(await tab.$eval('#map .cell[data-first="102"]', (c) => c.classList.contains('selected')), true);
    // A finding's links select its rows: "entry 1", "extent 1" and "both" for the overlap.
    const links = await tab.$$('#findings .vt-row button.link');
    assert.deepEqual(await Promise.all(links.slice(0, 3).map((l) => l.evaluate((e) => e.textContent))), ['entry 1', 'extent 1', 'both']);
    await links[1].click();
    assert.deepEqual((await drawnRows(tab, 'extents')).filter((r) => r.selected).map((r) => r.row), [1]);
    assert.deepEqual((await drawnRows(tab, 'entries')).filter((r) => r.selected).map((r) => r.row), []);
    await tab.click('#clear-selection');
  });

  it('sorts by a column both ways', async () => {
    const lengthHeading = (await tab.$$('#entries .vt-head button'))[2];
    await lengthHeading.click();
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.row), [2, 0, 1, 3]);
    await lengthHeading.click();
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.row), [3, 1, 0, 2]);
    await (await tab.$$('#entries .vt-head button'))[0].click();
  });

  it('filters by the patterns of zentrel-unpack', async () => {
    for (const pattern of ['*.txt', 'photos/*', '[mn]*', '#2', '*[!a-z]*', '?????.md', 'none']) {
      await typePattern(tab, pattern);
      assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.row), unpackSelects(cache, pattern), pattern);
    }
    await typePattern(tab, '');
    assert.equal((await drawnRows(tab, 'entries')).length, 4);
  });

  it('links each header field and its bytes both ways', async () => {
    await tab.hover('#header-fields tbody tr[data-span="3"]');  // blockSize, bytes 16-19
    assert.deepEqual(await tab.$$eval('#header-hex .hb.lit', (cells) => cells.map((c) => c.textContent)), ['00', '10', '00', '00']);
    const byte44 = (await tab.$$('#header-hex .hb'))[44];  // saveCount
    await byte44.hover();
    assert.deepEqual(await tab.$$eval('#header-fields tr.lit td', (cells) => cells.map((c) => c.textContent)), ['44', '4', 'saveCount', '41']);
    noProblems(tab);
  });

  after(async () => {
    if (options.screenshot) {
      await tab.reload({ waitUntil: 'load' });
      await tab.waitForFunction(() => document.documentElement.dataset.ready === 'yes');
      // The top of the page, with a cell's details shown.
      const { x, y } = await tab.$eval('#map .cell[data-first="101"]', (cell) => {
        window.scrollTo(0, 0);
        const box = cell.getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      });
      await tab.mouse.move(x, y);
      await tab.screenshot({ path: options.screenshot });
    }
    await tab.close();
  });
});

describe('a cache whose index spans several transfer buffers', () => {
  const cache = path.join(work, 'several-buffers.zcache');
  let tab;
  let report;
  before(async () => {
    run(options['make-synthetic'], [cache, '20000', '--extents', '3000', '--name-units', '20-90', '--seed', '28']);
    report = inspectJson(cache);
    tab = await open(writePage(cache, 'several-buffers.html'));
  });

  it('loads with every row, the first and the last drawn as zentrel-inspect reports them', async () => {
    noProblems(tab);
    assert.equal(await tab.$eval('#entry-count', (e) => e.textContent), '20,000 entries');
    assert.equal(await tab.$eval('#extent-count', (e) => e.textContent), '3,000 extents');
    const cells = (e) => [String(e.rowIndex), String(e.firstBlock), String(e.byteLength), String(e.blocks)];
    assert.deepEqual((await drawnRows(tab, 'entries'))[0].cells.slice(0, 4), cells(report.entries[0]));
    await tab.$eval('#entries .vt-body', (body) => {
      body.scrollTop = body.scrollHeight;
    });
    await tab.waitForFunction(() => [...document.querySelectorAll('#entries .vt-row:not([hidden])')].some((r) => r.dataset.row === '19999'));
    const rows = await drawnRows(tab, 'entries');
    assert.deepEqual(rows[rows.length - 1].cells.slice(0, 4), cells(report.entries[19999]));
  });

  it('sorts a column of numbers', async () => {
    const first = (await tab.$$('#entries .vt-head button'))[1];
    await first.click();
    await first.click();
    const top = Math.max(...report.entries.map((e) => e.firstBlock));
    const row = (await drawnRows(tab, 'entries'))[0];
    assert.equal(row.cells[1], String(top));
  });

  it('filters twenty thousand names as zentrel-unpack selects them', async () => {
    for (const pattern of ['*a?', '[a-f]*[0-9]', '*x*y*']) {
      await typePattern(tab, pattern);
      const expected = unpackSelects(cache, pattern);
      const text = await tab.$eval('#entry-count', (e) => e.textContent);
      assert.equal(text, expected.length.toLocaleString('en-US') + ' of 20,000 entries', pattern);
    }
    await typePattern(tab, '');
  });

  it('draws the index area, the entries and the extents where they lie, zoomed in', async () => {
    // The capacity of a tebibyte puts every row into the first cells of the whole cache's map.
    const wholeCells = await tab.evaluate(() => document.querySelectorAll('#map .cell').length);
    assert.ok(wholeCells <= 2048 && wholeCells > 1000, String(wholeCells));
    // Blocks that one row alone holds, one that two hold, and the areas: each seen a block a cell.
    const holders = new Map();
    const hold = (first, count, what) => {
      for (let b = first; b < first + count; b++) holders.set(b, [...(holders.get(b) || []), what]);
    };
    report.entries.forEach((e) => hold(e.firstBlock, e.blocks, 'entry'));
    report.extents.forEach((e) => hold(e.firstBlock, e.blockCount, 'extent'));
    const blockOf = (test) => [...holders].find(([, what]) => test(what))[0];
    const grownEnd = report.plan.indexAreaBytesAfter / report.header.blockSize;
    const lastHeld = [...holders.keys()].reduce((a, b) => Math.max(a, b), 0);
    const expected = [
      [0, 'index'],
      [grownEnd - 1, 'growth'],
      [blockOf((w) => w.length === 1 && w[0] === 'entry'), 'entry'],
      [blockOf((w) => w.length === 1 && w[0] === 'extent'), 'extent'],
      [blockOf((w) => w.length > 1), 'overlap'],
      [lastHeld + 1, 'free'],
    ];
    for (const [block, kind] of expected) {
      const from = Math.max(0, block - 500);
      await tab.$eval('#map-from', (input, value) => (input.value = value), String(from));
      await tab.$eval('#map-to', (input, value) => (input.value = value), String(from + 999));
      await tab.click('#map-go');
      assert.equal(await tab.evaluate(() => document.querySelectorAll('#map .cell').length), 1000);
      assert.deepEqual(await cellKind(tab, block), { kind, painted: true }, 'block ' + block);
    }
    await tab.click('#map-whole');
    assert.equal(await tab.evaluate(() => document.querySelectorAll('#map .cell').length), wholeCells);
    noProblems(tab);
  });

  after(async () => tab.close());
});

describe('names that carry markup and script', () => {
  const cache = path.join(work, '"><b>markup & name.zcache');
  let tab;
  before(async () => {
    run(options['make-sample'], [cache, '--hostile-names']);
    tab = await open(writePage(cache, 'hostile.html'));
  });

  it('shows every name as text, as the text report does, and runs none of them', async () => {
    noProblems(tab);
    const names = shownNames(cache);
    assert.equal(names.length, 4);
    const rows = await drawnRows(tab, 'entries');
    assert.match(names[3], / \(no terminating NUL\)$/);
    assert.deepEqual(rows.map((r) => r.cells[4]), names);
    assert.equal(await tab.evaluate(() => window.zentrelInjected), undefined);
    assert.equal(await tab.$$eval('img, svg, b', (found) => found.length), 0);
    assert.equal(await tab.$$eval('script', (scripts) => scripts.length), 3);
    assert.equal(await tab.$eval('#file-name', (e) => e.textContent), cache);
    // The hover tip names an entry's name as text too.
    await tab.hover('#map .cell[data-first="1"]');
    assert.match(await tab.$eval('#map-tip', (e) => e.textContent), /entry 0 "<img src=x onerror=/);
    noProblems(tab);
  });

  after(async () => tab.close());
});
