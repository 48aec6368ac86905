// The page of zentrel-inspect --html in a real browser: Debian's chromium, headless, driven by
// puppeteer-core (which downloads no browser of its own). Three pages: the sample's, a generated cache
// whose index spans several transfer buffers, and one whose names carry markup and script. Each must load
// from file:// with no console error and no request, and its tables, map, sorting, filtering and
// selection must agree with what zentrel-inspect and zentrel-unpack report in text and JSON. So must the
// pages of comparisons (--diff --html): the sample against its hostile names and its save, and a generated
// cache against one with every entry moved.
//
//   node page_test.mjs --inspect EXE --unpack EXE --make-sample EXE --make-synthetic EXE --sample CACHE
//                      --modules NODE_MODULES --work DIR [--screenshot PNG]
//
// --screenshot writes the top of the sample's page to PNG, and its treemap and findings beside it
// (NAME-tree.png, NAME-findings.png), and the page of a comparison (NAME-diff.png), as docs/ holds them.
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
const axeScript = path.join(path.resolve(options.modules), 'axe-core', 'axe.min.js');
if (!fs.existsSync(axeScript)) skipOrFail('axe-core is not installed in ' + options.modules + ' (.ci/run installs it)');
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

// Opens a page and waits until it is drawn and ready: `until` names the last mark it sets (the page of one
// cache works out its folders last; the page of a comparison has none). `prepare(tab)`, when given, runs
// before the page is opened.
async function open(page, until = 'folders', prepare = null) {
  const url = pathToFileURL(page).href;
  const tab = await browser.newPage();
  if (prepare) await prepare(tab);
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
  await tab.waitForFunction((mark) => document.documentElement.dataset[mark] === 'yes', { timeout: 60000 }, until);
  tab.seen = seen;
  return tab;
}

// The rows of a table that are drawn in its view, top to bottom: their row numbers, whether they are
// selected, and the texts of their cells.
async function drawnRows(tab, table) {
  return drawnRowsIn(tab, '#' + table);
}

async function drawnRowsIn(tab, selector) {
  return tab.$eval(selector + ' .vt-body', (body) => {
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

// The findings of a JSON report grouped as the page groups them: by kind, in the order each kind first
// occurs, with the sentences in their order.
function groupsOf(findings) {
  const groups = new Map();
  for (const finding of findings) {
    if (!groups.has(finding.kind)) groups.set(finding.kind, []);
    groups.get(finding.kind).push(finding.message);
  }
  return [...groups].map(([kind, messages]) => ({ kind, messages }));
}

// The page's groups of findings: each kind with its count as shown and whether it starts open.
async function shownGroups(tab) {
  return tab.$$eval('#findings .finding-group', (groups) =>
    groups.map((g) => ({ kind: g.dataset.kind, count: g.querySelector('.finding-count').textContent, open: g.open })),
  );
}

// The sentences drawn in the view of one group's table, opening the group first.
async function groupSentences(tab, kind) {
  const group = '#findings .finding-group[data-kind="' + kind + '"]';
  if (!(await tab.$eval(group, (g) => g.open))) await tab.click(group + ' > summary');
  await tab.waitForSelector(group + ' .vt-row:not([hidden])');
  return (await drawnRowsIn(tab, group)).map((r) => r.cells[0]);
}

// The groups against the report: their kinds and counts, folded when large, and the first sentences of
// each in the text report's words.
async function checkFindingGroups(tab, report) {
  const expected = groupsOf(report.findings);
  const plural = (n) => n.toLocaleString('en-US') + (n === 1 ? ' finding' : ' findings');
  assert.deepEqual(await shownGroups(tab), expected.map((g) => ({ kind: g.kind, count: plural(g.messages.length), open: g.messages.length <= 100 })));
  for (const { kind, messages } of expected) {
    const drawn = await groupSentences(tab, kind);
    assert.ok(drawn.length >= Math.min(messages.length, 3), kind);
    assert.deepEqual(drawn, messages.slice(0, drawn.length), kind);
  }
}

// The folders of --tree --json at one level: the children of the folder `path` (a list of names).
function treeChildren(cache, path) {
  const tree = spawnSync(options.inspect, ['--tree', '--json', cache], { encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.equal(tree.status, 0, tree.stderr);
  const folders = JSON.parse(tree.stdout)[0].folders;
  let parent = 0;
  for (const name of path) parent = folders.findIndex((f, i) => f.parent === parent && f.name === name && i > 0);
  return folders.filter((f, i) => i > 0 && f.parent === parent);
}

// The treemap's cells as they stand: name, kind (folder, entry, rest) and figures.
async function treeCells(tab) {
  return tab.$$eval('#tree .tm-cell', (cells) =>
    cells.map((c) => ({ name: c.dataset.name, kind: c.dataset.kind, blocks: Number(c.dataset.blocks), bytes: Number(c.dataset.bytes), entries: Number(c.dataset.entries) })),
  );
}

// The folders the treemap shows against those of --tree --json, by name: every folder shown is one of
// them with its sums, and the largest are all shown.
function checkTreeFolders(cells, folders) {
  const byName = new Map(folders.map((f) => [f.name, f]));
  const shown = cells.filter((c) => c.kind === 'folder');
  for (const cell of shown) {
    const folder = byName.get(cell.name);
    assert.ok(folder, 'no folder ' + cell.name);
    assert.deepEqual([cell.blocks, cell.bytes, cell.entries], [folder.blocks, folder.bytes, folder.entries], cell.name);
  }
  assert.equal(shown.length, Math.min(folders.length, cells.some((c) => c.kind === 'rest') ? shown.length : folders.length));
}

// What axe-core finds on the page, as `rule: the elements` lines. It runs in a tab of its own that lets
// its script in past the page's policy (which the tabs of the other checks keep).
async function axeViolations(page, prepare, until = 'folders') {
  const tab = await browser.newPage();
  await tab.setBypassCSP(true);
  await tab.setViewport({ width: 1280, height: 900 });
  await tab.goto(pathToFileURL(page).href, { waitUntil: 'load' });
  await tab.waitForFunction((mark) => document.documentElement.dataset[mark] === 'yes', { timeout: 60000 }, until);
  if (prepare) await prepare(tab);
  await tab.addScriptTag({ path: axeScript });
  const violations = await tab.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).slice(0, 5).join(', '));
  });
  await tab.close();
  return violations;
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
  });

  it('groups the findings by kind, each in the words of the text report', async () => {
    await checkFindingGroups(tab, report);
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

  it('shows the folders as zentrel-inspect --tree finds them, and goes into one and back', async () => {
    checkTreeFolders(await treeCells(tab), treeChildren(cache, []));
    assert.deepEqual((await treeCells(tab)).map((c) => [c.name, c.kind]), [['müsic', 'folder'], ['photos', 'folder'], ['readme.txt', 'entry'], ['notes.md', 'entry']]);
    assert.equal(await tab.$eval('#tree .tm-cell[data-name="müsic"]', (c) => c.classList.contains('k-entry')), true);
    assert.equal(await tab.$eval('#tree .tm-cell[data-name="photos"]', (c) => c.classList.contains('k-overlap')), true);
    await tab.hover('#tree .tm-cell[data-name="photos"]');
    assert.equal(await tab.$eval('#tree-tip', (e) => e.textContent), 'folder "photos"\n4 blocks, 16,384 bytes, 1 entry');
    await tab.click('#tree .tm-cell[data-name="photos"]');
    assert.deepEqual((await drawnRows(tab, 'entries')).filter((r) => r.selected).map((r) => r.row), [1]);
    assert.equal(await tab.$eval('#tree-path', (e) => e.textContent), '"photos"');
    assert.deepEqual((await treeCells(tab)).map((c) => [c.name, c.kind]), [['cat.jpg', 'entry']]);
    await tab.click('#tree-up');
    assert.equal(await tab.$eval('#tree-path', (e) => e.textContent), '(all entries)');
    await tab.click('#tree .tm-cell[data-name="readme.txt"]');
    assert.deepEqual((await drawnRows(tab, 'entries')).filter((r) => r.selected).map((r) => r.row), [0]);
    await tab.click('#clear-selection');
  });

  it('is reached and used from the keyboard: Tab to the map, the arrows, Enter selects', async () => {
    await tab.reload({ waitUntil: 'load' });
    await tab.waitForFunction(() => document.documentElement.dataset.folders === 'yes');
    let presses = 0;
    while ((await tab.evaluate(() => document.activeElement.id)) !== 'map') {
      await tab.keyboard.press('Tab');
      assert.ok(++presses < 20, 'the map is not reached by Tab');
    }
    assert.match(await tab.$eval('#map-tip', (e) => (e.hidden ? '' : e.textContent)), /^block 0\n/);
    // A block a cell, 64 a row: block 300 is four rows down and 44 along.
    for (let i = 0; i < 4; i++) await tab.keyboard.press('ArrowDown');
    for (let i = 0; i < 44; i++) await tab.keyboard.press('ArrowRight');
    assert.equal(await tab.$eval('#map', (m) => document.getElementById(m.getAttribute('aria-activedescendant')).dataset.first), '300');
    assert.match(await tab.$eval('#map-tip', (e) => e.textContent), /^block 300\n[^]*entry 3 /);
    await tab.keyboard.press('Enter');
    assert.deepEqual((await drawnRows(tab, 'entries')).filter((r) => r.selected).map((r) => r.row), [3]);
    await tab.click('#clear-selection');
    // The treemap's rectangles are buttons: Tab reaches them and Enter goes into a folder.
    await tab.focus('#tree .tm-cell[data-name="photos"]');
    assert.match(await tab.$eval('#tree-tip', (e) => e.textContent), /^folder "photos"/);
    await tab.keyboard.press('Enter');
    assert.equal(await tab.$eval('#tree-path', (e) => e.textContent), '"photos"');
    await tab.click('#tree-up');
    await tab.click('#clear-selection');
  });

  it('tells of the cell under the pointer after a zoom, never of the one before', async () => {
    const centre = (block) =>
      tab.$eval('#map .cell[data-first="' + block + '"]', (cell) => {
        const box = cell.getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      });
    // Dragged from block 300 back to block 100, the map shows blocks 100-300 a block a cell: the cell
    // under the pointer, where block 100 was, is now block 200.
    await tab.$eval('#map', (map) => map.scrollIntoView({ block: 'center' }));
    const from = await centre(300);
    const to = await centre(100);
    await tab.mouse.move(from.x, from.y);
    await tab.mouse.down();
    await tab.mouse.move(to.x, to.y);
    await tab.mouse.up();
    const under = await tab.evaluate(({ x, y }) => document.elementFromPoint(x, y).dataset.first, to);
    assert.equal(under, '200');
    assert.match(await tab.$eval('#map-tip', (e) => e.textContent), /^block 200\n/);
    await tab.mouse.move(to.x + 1, to.y);
    assert.match(await tab.$eval('#map-tip', (e) => e.textContent), /^block 200\n/);
    await tab.click('#map-whole');
  });

  it('has nothing that axe-core finds, at the top and inside a folder of the treemap', async () => {
    const page = path.join(work, 'sample.html');
    assert.deepEqual(await axeViolations(page), []);
    assert.deepEqual(await axeViolations(page, (t) => t.click('#tree .tm-cell[data-name="photos"]')), []);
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
      await tab.waitForFunction(() => document.documentElement.dataset.folders === 'yes');
      // The top of the page, with a cell's details shown.
      const { x, y } = await tab.$eval('#map .cell[data-first="101"]', (cell) => {
        window.scrollTo(0, 0);
        const box = cell.getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      });
      await tab.mouse.move(x, y);
      await tab.screenshot({ path: options.screenshot });
      // Beside it, the treemap with a rectangle's tip, and the findings by kind.
      await tab.hover('#tree .tm-cell[data-name="photos"]');
      await (await tab.$('#tree-section')).screenshot({ path: options.screenshot.replace(/\.png$/, '-tree.png') });
      await tab.mouse.move(0, 0);
      await (await tab.$('#findings-section')).screenshot({ path: options.screenshot.replace(/\.png$/, '-findings.png') });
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

  it('groups thousands of findings by kind, folded, and filters a group by a text', async () => {
    assert.ok(report.findings.length > 1000, String(report.findings.length));
    await checkFindingGroups(tab, report);
    // The last finding of the largest group, found by its words.
    const largest = groupsOf(report.findings).reduce((a, b) => (b.messages.length > a.messages.length ? b : a));
    const last = largest.messages[largest.messages.length - 1];
    const group = '#findings .finding-group[data-kind="' + largest.kind + '"]';
    await tab.$eval(group + ' .finding-filter', (input, value) => {
      input.value = value;
      input.dispatchEvent(new Event('input'));
    }, last);
    const count = await tab.$eval(group + ' .finding-count', (e) => e.textContent);
    const holding = largest.messages.filter((m) => m.includes(last)).length;
    assert.equal(count, holding.toLocaleString('en-US') + ' of ' + largest.messages.length.toLocaleString('en-US') + ' findings');
    assert.deepEqual((await drawnRowsIn(tab, group)).map((r) => r.cells[0]), largest.messages.filter((m) => m.includes(last)));
    noProblems(tab);
  });

  it('shows thousands of folders as zentrel-inspect --tree finds them, the largest first', async () => {
    const top = treeChildren(cache, []);
    const cells = await treeCells(tab);
    checkTreeFolders(cells, top);
    const largest = top.reduce((a, b) => (b.blocks > a.blocks ? b : a));
    await tab.click('#tree .tm-cell[data-name="' + largest.name + '"]');
    checkTreeFolders(await treeCells(tab), treeChildren(cache, [largest.name]));
    assert.equal(await tab.$eval('#entry-count', (e) => e.textContent), '20,000 entries, ' + largest.entries.toLocaleString('en-US') + ' selected');
    await tab.click('#tree-up');
    await tab.click('#clear-selection');
    noProblems(tab);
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

// Has the page, as soon as it is drawn, point at the cell `cellSelector`, sort the entries by their third
// column and filter them by '*a*', and note each answer with whether every row had arrived by then
// (window.zentrelEarly).
async function answerEarly(tab, cellSelector) {
  await tab.evaluateOnNewDocument((cellSelector) => {
    const answers = {};
    window.zentrelEarly = answers;
    const ready = () => document.documentElement.dataset.ready === 'yes';
    const once = () => {
      if (!document.documentElement || document.documentElement.dataset.drawn !== 'yes') {
        setTimeout(once, 1);
        return;
      }
      const cell = document.querySelector(cellSelector);
      cell.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
      answers.tip = { text: document.getElementById('map-tip').textContent, ready: ready() };
      document.querySelector('#entries .vt-head button:nth-of-type(3)').click();
      answers.sorted = { by: document.querySelector('#entries .vt-head button:nth-of-type(3)').getAttribute('aria-sort'), ready: ready() };
      const input = document.getElementById('name-pattern');
      input.value = '*a*';
      input.dispatchEvent(new Event('input'));
      const answered = () => {
        if (document.getElementById('entries').dataset.pattern !== '*a*') {
          requestAnimationFrame(answered);
          return;
        }
        answers.filtered = { count: document.getElementById('entry-count').textContent, ready: ready() };
      };
      requestAnimationFrame(answered);
    };
    setTimeout(once, 1);
    }, cellSelector);
}

describe('a large page, its rows read in pieces', () => {
  const cache = path.join(work, 'large.zcache');
  let tab;
  let early;
  before(async () => {
    run(options['make-synthetic'], [cache, '300000', '--extents', '1000', '--seed', '5']);
    const page = writePage(cache, 'large.html');
    tab = await browser.newPage();
    tab.seen = { problems: [] };
    tab.on('pageerror', (error) => tab.seen.problems.push('page error: ' + error.message));
    tab.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn') tab.seen.problems.push('console: ' + message.text());
    });
    await answerEarly(tab, '#map .cell');
    await tab.goto(pathToFileURL(page).href, { waitUntil: 'load' });
    await tab.waitForFunction(() => document.documentElement.dataset.folders === 'yes', { timeout: 60000 });
    early = await tab.evaluate(() => window.zentrelEarly);
  });

  it('answers the map, a sort and the filter before the last rows arrive, and finishes them when they have', async () => {
    assert.match(early.tip.text, /^blocks? 0/);
    assert.equal(early.tip.ready, false);
    assert.deepEqual(early.sorted, { by: 'ascending', ready: false });
    assert.match(early.filtered.count, /^[\d,]+ of [\d,]+ entries read so far$/);
    assert.equal(early.filtered.ready, false);
    // Once all have arrived, the filter holds every row that matches, sorted by length.
    const expected = unpackSelects(cache, '*a*');
    assert.equal(await tab.$eval('#entry-count', (e) => e.textContent), expected.length.toLocaleString('en-US') + ' of 300,000 entries');
    const lengths = (await drawnRows(tab, 'entries')).map((r) => Number(r.cells[2]));
    assert.deepEqual(lengths, [...lengths].sort((a, b) => a - b));
    noProblems(tab);
  });

  after(async () => tab.close());
});

describe('a finding of every kind about rows', () => {
  const cache = path.join(work, 'every-finding.zcache');
  let tab;
  let report;
  before(async () => {
    run(options['make-sample'], [cache, '--every-finding']);
    report = inspectJson(cache);
    tab = await open(writePage(cache, 'every-finding.html'));
  });

  it('puts each sentence together as the text report words it', async () => {
    noProblems(tab);
    const kinds = new Set(report.findings.map((f) => f.kind));
    for (const kind of ['entry-in-index-area', 'extent-in-index-area', 'entries-overlap', 'extent-overlaps-entry', 'extents-overlap',
      'entry-beyond-capacity', 'extent-beyond-capacity', 'entry-overlaps-index', 'entry-beyond-end-of-file', 'extent-beyond-end-of-file']) {
      assert.ok(kinds.has(kind), kind);
    }
    await checkFindingGroups(tab, report);
    noProblems(tab);
    assert.deepEqual(await axeViolations(path.join(work, 'every-finding.html')), []);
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
    // The folders' names are text too, in the treemap and its tip.
    assert.equal(await tab.$$eval('#tree .tm-cell', (cells) => cells.length), 4);
    await tab.hover('#tree .tm-cell[data-kind="folder"]');
    assert.match(await tab.$eval('#tree-tip', (e) => e.textContent), /^folder "<"\n/);
    await tab.click('#tree .tm-cell[data-kind="folder"]');
    assert.deepEqual((await treeCells(tab)).map((c) => [c.name, c.kind]), [["script><script>window.zentrelInjected='script'<", 'folder']]);
    await tab.click('#tree-up');
    assert.equal(await tab.$$eval('img, svg, b', (found) => found.length), 0);
    // The hover tip names an entry's name as text too.
    await tab.hover('#map .cell[data-first="1"]');
    assert.match(await tab.$eval('#map-tip', (e) => e.textContent), /entry 0 "<img src=x onerror=/);
    noProblems(tab);
  });

  after(async () => tab.close());
});

// ---- The page of a comparison (--diff --html) ----------------------------------------------------------

// The rows of --diff --json of one table, as the page's table words them: change, old index, new index.
function diffRows(json, table) {
  const words = { trimmedWords: 'trimmed words', carriedWords: 'carried words' };
  return json[table].map((row) => [
    row.change === 'changed' ? row.changes.map((c) => words[c] || c).join(', ') : row.change,
    row.old === null ? '-' : String(row.old.rowIndex),
    row.new === null ? '-' : String(row.new.rowIndex),
  ]);
}

function diffJson(args) {
  const report = spawnSync(options.inspect, ['--diff', '--json', ...args], { encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.ok(report.status === 0 || report.status === 1, report.stderr);
  return JSON.parse(report.stdout);
}

function writeDiffPage(args, name) {
  const page = path.join(work, name);
  const written = spawnSync(options.inspect, ['--diff', '--html', page, ...args], { encoding: 'utf8' });
  assert.ok(written.status === 0 || written.status === 1, written.stderr);
  assert.equal(written.stdout, '');
  return page;
}

// Clicks the cell of a map ('old' or 'new') that holds `block`.
async function clickDiffCell(tab, side, block) {
  const box = await tab.evaluate((side, wanted) => {
    const cell = [...document.querySelectorAll('#' + side + '-map .cell')].find((c) => Number(c.dataset.first) <= wanted && wanted < Number(c.dataset.end));
    cell.scrollIntoView({ block: 'center' });
    const { x, y, width, height } = cell.getBoundingClientRect();
    return { x: x + width / 2, y: y + height / 2 };
  }, side, block);
  await tab.mouse.click(box.x, box.y);
}

const diffCellKind = (tab, side, block) =>
  tab.evaluate((side, wanted) => {
    const cell = [...document.querySelectorAll('#' + side + '-map .cell')].find((c) => Number(c.dataset.first) <= wanted && wanted < Number(c.dataset.end));
    const swatch = document.querySelector('#legend .cell.k-' + cell.dataset.kind);
    const painted = getComputedStyle(cell).backgroundColor;
    return { kind: cell.dataset.kind, painted: painted === getComputedStyle(swatch).backgroundColor };
  }, side, block);

describe('the page of a comparison: the sample against its names made hostile', () => {
  const hostile = path.join(work, 'diff-hostile.zcache');
  let tab;
  let json;
  let page;
  before(async () => {
    run(options['make-sample'], [hostile, '--hostile-names']);
    json = diffJson([options.sample, hostile]);
    page = writeDiffPage([options.sample, hostile], 'diff-hostile.html');
    tab = await open(page, 'ready');
  });

  it('loads with no console error and no request, and lists the rows of --diff --json', async () => {
    noProblems(tab);
    assert.equal(await tab.$eval('#verdict', (e) => e.textContent), json.summary);
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.cells.slice(0, 3)), diffRows(json, 'entries'));
    assert.deepEqual((await drawnRows(tab, 'extents')).map((r) => r.cells.slice(0, 3)), diffRows(json, 'extents'));
    assert.equal(await tab.$eval('#header-same', (e) => e.hidden), json.header.length !== 0);
  });

  it('shows every name as text, the old and the new, and runs none of them', async () => {
    const oldNames = shownNames(options.sample);
    const newNames = shownNames(hostile);
    const expected = json.entries.map((row) => {
      if (row.new === null) return oldNames[row.old.rowIndex];
      if (row.old === null || !row.changes.includes('renamed')) return newNames[row.new.rowIndex];
      return oldNames[row.old.rowIndex] + ' \u2192 ' + newNames[row.new.rowIndex];
    });
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.cells[7]), expected);
    assert.equal(await tab.evaluate(() => window.zentrelInjected), undefined);
    assert.equal(await tab.$$eval('img, svg, b', (found) => found.length), 0);
    assert.equal(await tab.$$eval('script', (scripts) => scripts.length), 3);
    await tab.hover('#new-map .cell[data-first="1"]');
    assert.match(await tab.$eval('#map-tip', (e) => e.textContent), /^new: block 1\n[^]*entry 0 renamed "<img src=x onerror=/);
    noProblems(tab);
  });

  it('has nothing that axe-core finds', async () => {
    assert.deepEqual(await axeViolations(page, null, 'ready'), []);
  });

  after(async () => tab.close());
});

describe('the page of a comparison: the sample against what a save would write', () => {
  let tab;
  let json;
  before(async () => {
    json = diffJson(['--plan', options.sample]);
    tab = await open(writeDiffPage(['--plan', options.sample], 'diff-plan.html'), 'ready');
  });

  it('marks the rows the save removes and moves on both maps, and lists the header fields that differ', async () => {
    noProblems(tab);
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.cells.slice(0, 3)), diffRows(json, 'entries'));
    // Entry 0 (blocks 1-3) is removed, entry 1 (100-103) cut to 101-103; the new index's area is 0-100.
    assert.deepEqual(await diffCellKind(tab, 'old', 2), { kind: 'removed', painted: true });
    assert.deepEqual(await diffCellKind(tab, 'old', 100), { kind: 'resized', painted: true });
    assert.deepEqual(await diffCellKind(tab, 'new', 50), { kind: 'index', painted: true });
    assert.deepEqual(await diffCellKind(tab, 'new', 300), { kind: 'unchanged', painted: true });
    const fields = await tab.$$eval('#header-differences tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent)));
    assert.deepEqual(fields, json.header.map((h) => [h.field, String(h.offset), String(h.width), String(h.old), String(h.new)]));
  });

  it('shows the changed rows of a clicked cell, and of a cell chosen from the keyboard', async () => {
    await clickDiffCell(tab, 'old', 2);
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.cells.slice(0, 3)), [['removed', '0', '-']]);
    assert.equal(await tab.$eval('#entry-count', (e) => e.textContent), '1 of 2 entries that differ');
    await tab.click('#show-all');
    assert.equal((await drawnRows(tab, 'entries')).length, 2);
    await tab.focus('#new-map');
    for (let i = 0; i < 101; i++) await tab.keyboard.press('ArrowRight');
    assert.match(await tab.$eval('#map-tip', (e) => e.textContent), /^new: block 101\n[^]*entry 0 moved, resized/);
    await tab.keyboard.press('Enter');
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.cells.slice(0, 3)), [[diffRows(json, 'entries')[1][0], '1', '0']]);
    await tab.click('#show-all');
    noProblems(tab);
  });

  after(async () => {
    if (options.screenshot) {
      await tab.reload({ waitUntil: 'load' });
      await tab.waitForFunction(() => document.documentElement.dataset.ready === 'yes');
      await tab.hover('#old-map .cell[data-first="100"]');
      await tab.screenshot({ path: options.screenshot.replace(/\.png$/, '-diff.png') });
    }
    await tab.close();
  });
});

describe('the page of a comparison: every entry of a generated cache moved', () => {
  const older = path.join(work, 'diff-older.zcache');
  const newer = path.join(work, 'diff-newer.zcache');
  let tab;
  let json;
  before(async () => {
    run(options['make-synthetic'], [older, '20000', '--extents', '3000', '--name-units', '20-90', '--seed', '39']);
    run(options['make-synthetic'], [newer, '20000', '--extents', '3000', '--name-units', '20-90', '--seed', '39', '--shift', '7']);
    json = diffJson([older, newer]);
    tab = await open(writeDiffPage([older, newer], 'diff-moved.html'), 'ready');
  });

  it('answers the maps, a sort and the filter at once, on the first rows', async () => {
    const early = await open(path.join(work, 'diff-moved.html'), 'ready', (t) => answerEarly(t, '#old-map .cell'));
    const answers = await early.evaluate(() => window.zentrelEarly);
    assert.match(answers.tip.text, /^old: blocks? 0/);
    assert.equal(answers.sorted.by, 'ascending');
    assert.match(answers.filtered.count, / entries that differ/);
    const expected = json.entries.filter((row) => /a/.test(row.new.name)).length;
    assert.equal(await early.$eval('#entry-count', (e) => e.textContent), expected.toLocaleString('en-US') + ' of ' + json.entries.length.toLocaleString('en-US') + ' entries that differ');
    noProblems(early);
    await early.close();
  });

  it('counts the rows alike, lists the moved ones and filters them as zentrel-unpack selects them', async () => {
    noProblems(tab);
    const listed = json.entries.length;
    assert.ok(listed > 10000, String(listed));
    assert.equal(await tab.$eval('#entry-count', (e) => e.textContent), listed.toLocaleString('en-US') + ' entries that differ');
    assert.deepEqual((await drawnRows(tab, 'entries')).map((r) => r.cells.slice(0, 3)), diffRows(json, 'entries').slice(0, 16));
    for (const pattern of ['*a?', '[a-f]*[0-9]']) {
      await typePattern(tab, pattern);
      // Every row that differs is a moved one, its name the same: the rows of the new cache that match.
      const selected = new Set(unpackSelects(newer, pattern));
      const expected = json.entries.filter((row) => selected.has(row.new.rowIndex)).length;
      assert.equal(await tab.$eval('#entry-count', (e) => e.textContent), expected.toLocaleString('en-US') + ' of ' + listed.toLocaleString('en-US') + ' entries that differ', pattern);
    }
    await typePattern(tab, '');
    noProblems(tab);
  });

  after(async () => tab.close());
});
