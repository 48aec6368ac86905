// The page of a comparison, drawn from the data that zentrel-inspect --diff --html put in the page beside
// this script: what it shows at once before the script, the rows that differ after it. Every text of a
// cache is put into the page with textContent, as text: nothing here makes markup out of data.
(function () {
  const { element, plural, number, describeBlocks, unitsOfShownName, compilePattern, VirtualTable, RowsText, inPieces } = PageParts;
  performance.mark('zentrel-script');
  const data = JSON.parse(document.getElementById('zentrel-data').textContent);
  performance.mark('zentrel-parsed');
  const byId = (id) => document.getElementById(id);

  const map = data.map;
  const Columns = map.columns;
  const KindLabels = {
    removed: 'removed: rows of the old index that the new one lacks',
    added: 'added: rows of the new index that the old one lacked',
    resized: 'resized',
    moved: 'moved',
    renamed: 'renamed',
    other: 'other words or data changed',
    unchanged: 'rows alike on both sides',
    index: 'the index area',
    free: 'free',
  };
  const Kinds = map.kinds;
  const ChangeNames = [
    [1, 'moved'],
    [2, 'resized'],
    [4, 'renamed'],
    [8, 'trimmed words'],
    [16, 'carried words'],
    [32, 'data'],
  ];
  const Removed = 0;
  const Added = 2;

  // ---- The summary ------------------------------------------------------------------------------------

  function drawSummary() {
    const older = data.map.old.file;
    document.title = 'zentrel-inspect --diff: ' + older + (data.plan ? ' and its save' : ' and ' + data.map.new.file);
    byId('diff-title').textContent = older + (data.plan ? ' and what a save would write' : ' and ' + data.map.new.file);
    const files = byId('diff-files');
    for (const [label, side] of [['old', data.map.old], ['new', data.map.new]]) {
      const size = side.fileBytes === null ? '' : ' (' + plural(side.fileBytes, 'byte', 'bytes') + ')';
      files.append(element('dt', '', label), element('dd', '', side.file + size));
    }
    const verdict = byId('verdict');
    verdict.textContent = data.summary;
    verdict.className = data.same ? 'sound' : 'found';
    const counts = byId('diff-counts');
    for (const [label, table, one, several] of [['entries', data.counts.entries, 'entry', 'entries'], ['extents', data.counts.extents, 'extent', 'extents']]) {
      const parts = [plural(table.old, one, several) + ' old', number(table.new) + ' new', number(table.unchanged) + ' alike'];
      for (const key of ['added', 'removed', 'changed', 'moved', 'resized', 'renamed']) {
        if (table[key] !== undefined && table[key] !== 0) parts.push(number(table[key]) + ' ' + key);
      }
      if (table.reordered) parts.push('in another order');
      counts.append(element('dt', '', label), element('dd', '', parts.join(', ')));
    }
    if (!data.tablesCompared) counts.append(element('dt', '', 'tables'), element('dd', '', 'not compared: ' + data.tablesNotCompared));
    byId('made-by').textContent = 'Made by ' + data.program + '.';
  }

  function drawHeader() {
    const body = byId('header-differences').tBodies[0];
    for (const [field, offset, width, old, now] of data.header) {
      const row = element('tr');
      row.append(element('td', '', field === null ? '(bytes no field names)' : field), element('td', 'number', String(offset)), element('td', 'number', String(width)));
      row.append(element('td', 'number', old), element('td', 'number', now));
      body.append(row);
    }
    byId('header-differences').hidden = data.header.length === 0;
    byId('header-same').hidden = data.header.length !== 0;
  }

  // ---- The rows that differ ---------------------------------------------------------------------------

  let rows = null; // every row that differs, once read
  const entries = { count: 0 };
  const extents = { count: 0 };

  // The columns of one table, read a piece at a time into arrays the size of the whole: `total` rows.
  function columnReader(target, text, total, lengthKeys) {
    const cursors = {
      change: text.numbers('change'),
      changes: text.numbers('changes'),
      oldRow: text.numbers('oldRow'),
      newRow: text.numbers('newRow'),
      oldFirst: text.numbers('oldFirstBlock'),
      newFirst: text.numbers('newFirstBlock'),
      oldLength: text.numbers(lengthKeys[0]),
      newLength: text.numbers(lengthKeys[1]),
    };
    target.count = 0;
    target.change = new Uint8Array(total);
    target.changes = new Uint8Array(total);
    for (const key of ['oldRow', 'newRow', 'oldFirst', 'newFirst', 'oldLength', 'newLength']) target[key] = new Float64Array(total);
    return (count) => {
      let taken = 0;
      for (const [key, cursor] of Object.entries(cursors)) {
        const items = cursor.take(count);
        target[key].set(items, target.count);
        taken = items.length;
      }
      return taken;
    };
  }

  // The first rows, which the overview holds: arrived before the script runs.
  function takeFirstRows(target, columns, lengthKeys) {
    target.count = columns.change.length;
    target.change = Uint8Array.from(columns.change);
    target.changes = Uint8Array.from(columns.changes);
    target.oldRow = Float64Array.from(columns.oldRow);
    target.newRow = Float64Array.from(columns.newRow);
    target.oldFirst = Float64Array.from(columns.oldFirstBlock);
    target.newFirst = Float64Array.from(columns.newFirstBlock);
    target.oldLength = Float64Array.from(columns[lengthKeys[0]]);
    target.newLength = Float64Array.from(columns[lengthKeys[1]]);
  }

  // How a row differs, in the words of --diff --json: "removed", "added", or its changes.
  function changeText(table, row) {
    if (table.change[row] === Removed) return 'removed';
    if (table.change[row] === Added) return 'added';
    return ChangeNames.filter(([bit]) => table.changes[row] & bit).map(([, name]) => name).join(', ');
  }

  const onOld = (table, row) => table.change[row] !== Added;
  const onNew = (table, row) => table.change[row] !== Removed;
  const rowText = (value) => (value < 0 ? '-' : String(value));

  function shownName(text, unterminated) {
    return '"' + text + '"' + (unterminated ? ' (no terminating NUL)' : '');
  }

  function nameText(row) {
    const now = shownName(entries.name[row], entries.unterminated[row] & 1);
    if (entries.oldName[row] === null) return now;
    return shownName(entries.oldName[row], entries.unterminated[row] & 2) + ' \u2192 ' + now;
  }

  // The blocks a row holds on one side: [first, end), or null when it is not on that side.
  function blocksOf(table, row, older, isEntry) {
    if (older ? !onOld(table, row) : !onNew(table, row)) return null;
    const first = older ? table.oldFirst[row] : table.newFirst[row];
    const length = older ? table.oldLength[row] : table.newLength[row];
    if (!isEntry) return [first, first + length];
    const blockSize = older ? map.old.blockSize : map.new.blockSize;
    return blockSize === 0 ? null : [first, first + Math.ceil(length / blockSize)];
  }

  // ---- Filters: a name pattern, and the blocks of a cell ----------------------------------------------

  let nameTest = null;
  let arriving = false; // the rows are being read in pieces
  let blockFilter = null; // {side: 'old'|'new', from, to}
  let surrogateRows = new Uint8Array(0);
  let surrogatesKnown = 0; // of the first rows, as they arrive
  function hasSurrogate(row) {
    if (surrogatesKnown < entries.count) {
      const surrogate = /[\uD800-\uDFFF]/;
      if (surrogateRows.length < entries.count) {
        const grown = new Uint8Array(entries.change.length);
        grown.set(surrogateRows.subarray(0, surrogatesKnown));
        surrogateRows = grown;
      }
      for (let i = surrogatesKnown; i < entries.count; i++) {
        const old = entries.oldName[i];
        surrogateRows[i] = surrogate.test(unitsOfShownName(entries.name[i])) || (old !== null && surrogate.test(unitsOfShownName(old))) ? 1 : 0;
      }
      surrogatesKnown = entries.count;
    }
    return surrogateRows[row] === 1;
  }

  function inBlocks(table, row, isEntry) {
    if (!blockFilter) return true;
    const blocks = blocksOf(table, row, blockFilter.side === 'old', isEntry);
    return blocks !== null && blocks[0] < blockFilter.to && blocks[1] > blockFilter.from;
  }

  // A renamed row is kept when either of its names matches.
  function entryKept(row) {
    if (!inBlocks(entries, row, true)) return false;
    if (!nameTest) return true;
    if (nameTest.row !== undefined) return entries.oldRow[row] === nameTest.row || entries.newRow[row] === nameTest.row;
    if (nameTest.test(unitsOfShownName(entries.name[row]), row)) return true;
    return entries.oldName[row] !== null && nameTest.test(unitsOfShownName(entries.oldName[row]), row);
  }

  const extentKept = (row) => inBlocks(extents, row, false);

  // ---- The tables -------------------------------------------------------------------------------------

  let entryTable = null;
  let extentTable = null;

  function sideColumns(table, lengthTitle) {
    return [
      { title: 'change', width: '14em', titleText: true, text: (row) => changeText(table, row), key: (row) => table.change[row] * 64 + table.changes[row] },
      { title: 'old index', width: '6em', number: true, text: (row) => rowText(table.oldRow[row]), key: (row) => table.oldRow[row] },
      { title: 'new index', width: '6em', number: true, text: (row) => rowText(table.newRow[row]), key: (row) => table.newRow[row] },
      { title: 'old first block', width: '8em', number: true, text: (row) => (onOld(table, row) ? String(table.oldFirst[row]) : '-'), key: (row) => (onOld(table, row) ? table.oldFirst[row] : -1) },
      { title: 'new first block', width: '8em', number: true, text: (row) => (onNew(table, row) ? String(table.newFirst[row]) : '-'), key: (row) => (onNew(table, row) ? table.newFirst[row] : -1) },
      { title: 'old ' + lengthTitle, width: '7em', number: true, text: (row) => (onOld(table, row) ? String(table.oldLength[row]) : '-'), key: (row) => (onOld(table, row) ? table.oldLength[row] : -1) },
      { title: 'new ' + lengthTitle, width: '7em', number: true, text: (row) => (onNew(table, row) ? String(table.newLength[row]) : '-'), key: (row) => (onNew(table, row) ? table.newLength[row] : -1) },
    ];
  }

  function countText(shown, total, one, several) {
    return shown === total ? plural(total, one, several) + ' that differ' : number(shown) + ' of ' + plural(total, one, several) + ' that differ';
  }

  function updateCounts() {
    if (!rows && !arriving) {
      byId('entry-count').textContent = plural(data.counts.entries.listed, 'entry', 'entries') + ' that differ (still being read)';
      byId('extent-count').textContent = plural(data.counts.extents.listed, 'extent', 'extents') + ' that differ (still being read)';
      return;
    }
    const so = rows ? '' : ' (read so far)';
    byId('entry-count').textContent = countText(entryTable.length(), entries.count, 'entry', 'entries') + so;
    byId('extent-count').textContent = countText(extentTable.length(), extents.count, 'extent', 'extents') + so;
    byId('blocks-shown').textContent = blockFilter ? 'in ' + describeBlocks(blockFilter.from, blockFilter.to - blockFilter.from) + ' of the ' + blockFilter.side + ' index' : '';
    byId('show-all').hidden = blockFilter === null;
  }

  function setUpTables() {
    entryTable = new VirtualTable(byId('entries'), {
      label: 'the entries that differ',
      count: 0,
      emptyText: 'none',
      columns: [...sideColumns(entries, 'length'), { title: 'name', width: 'minmax(0, 1fr)', className: 'name', titleText: true, text: nameText, key: (row) => entries.name[row] }],
      rowClass: (row) => 'change-' + changeText(entries, row).split(',')[0],
    });
    extentTable = new VirtualTable(byId('extents'), {
      label: 'the extents that differ',
      count: 0,
      emptyText: 'none',
      columns: [...sideColumns(extents, 'blocks'), { title: '', width: 'minmax(0, 1fr)', text: () => '' }],
      rowClass: (row) => 'change-' + changeText(extents, row).split(',')[0],
    });
    entryTable.locked = extentTable.locked = true;
    const pattern = byId('name-pattern');
    let pending = false;
    const applyPattern = () => {
      pending = false;
      if (!rows && !arriving) return; // applied once the rows begin to arrive
      nameTest = pattern.value === '' ? null : compilePattern(pattern.value, hasSurrogate);
      entryTable.body.scrollTop = 0;
      entryTable.refreshView();
      updateCounts();
      byId('entries').dataset.pattern = pattern.value;
    };
    pattern.addEventListener('input', () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(applyPattern);
    });
    byId('show-all').addEventListener('click', () => showBlocks(null));
    updateCounts();
  }

  function showBlocks(filter) {
    if (!rows && !arriving) return;
    blockFilter = filter;
    entryTable.body.scrollTop = 0;
    extentTable.body.scrollTop = 0;
    entryTable.refreshView();
    extentTable.refreshView();
    updateCounts();
  }

  // ---- The two maps -----------------------------------------------------------------------------------

  const tip = byId('map-tip');
  const maps = {};

  function cellBlocks(cell) {
    const first = cell * map.blocksPerCell;
    return [first, Math.min(first + map.blocksPerCell, map.lastBlock)];
  }

  // The changed rows of one side that lie in [from, to): a few of each table, and how many in all.
  function changedRowsIn(side, from, to) {
    const found = [];
    let count = 0;
    for (const [table, isEntry, what] of [[entries, true, 'entry'], [extents, false, 'extent']]) {
      for (let row = 0; row < table.count; row++) {
        const blocks = blocksOf(table, row, side === 'old', isEntry);
        if (blocks === null || !(blocks[0] < to && blocks[1] > from)) continue;
        if (++count <= 3) {
          const index = side === 'old' ? table.oldRow[row] : table.newRow[row];
          found.push(what + ' ' + index + ' ' + changeText(table, row) + (isEntry ? ' ' + shownName(entries.name[row], entries.unterminated[row] & 1) : ''));
        }
      }
    }
    if (count > 3) found.push('and ' + plural(count - 3, 'more changed row', 'more changed rows'));
    return found;
  }

  function describeCell(side, cell) {
    const [first, end] = cellBlocks(cell);
    const kind = Kinds[Number(maps[side].cells[cell])];
    const lines = [side + ': ' + describeBlocks(first, end - first), KindLabels[kind]];
    lines.push(...changedRowsIn(side, first, end));
    if (!rows) lines.push('(the rows are still being read)');
    return lines.join('\n');
  }

  function showTip(side, cell) {
    const grid = maps[side];
    tip.textContent = describeCell(side, cell);
    tip.dataset.side = side;
    tip.dataset.cell = String(cell);
    tip.hidden = false;
    const box = grid.cellElements[cell].getBoundingClientRect();
    tip.style.left = Math.min(box.right + 8, window.innerWidth - 440) + 'px';
    tip.style.top = box.bottom + 6 + 'px';
  }

  function markActive(side) {
    const grid = maps[side];
    for (const cell of grid.host.querySelectorAll('.cell.active')) cell.classList.remove('active');
    grid.cellElements[grid.active].classList.add('active');
    grid.host.setAttribute('aria-activedescendant', grid.cellElements[grid.active].id);
  }

  function selectCell(side, cell) {
    const [from, to] = cellBlocks(cell);
    showBlocks({ side, from, to });
  }

  function setUpMap(side) {
    const host = byId(side + '-map');
    const cells = map[side].cells;
    const grid = { host, cells, cellElements: [], active: 0 };
    maps[side] = grid;
    host.style.gridTemplateColumns = 'repeat(' + Columns + ', 8px)';
    for (let cell = 0; cell < cells.length; cell++) {
      if (cell % Columns === 0) {
        const row = element('div', 'map-row');
        row.setAttribute('role', 'row');
        host.append(row);
      }
      const kind = Kinds[Number(cells[cell])];
      const cellElement = element('div', 'cell k-' + kind);
      cellElement.setAttribute('role', 'gridcell');
      cellElement.id = side + '-cell-' + cell;
      cellElement.dataset.index = String(cell);
      cellElement.dataset.kind = kind;
      const [first, end] = cellBlocks(cell);
      cellElement.dataset.first = String(first);
      cellElement.dataset.end = String(end);
      host.lastChild.append(cellElement);
      grid.cellElements.push(cellElement);
    }
    host.tabIndex = 0;
    const cellOf = (target) => (target.classList && target.classList.contains('cell') && host.contains(target) ? Number(target.dataset.index) : -1);
    host.addEventListener('mouseover', (event) => {
      const cell = cellOf(event.target);
      if (cell >= 0) showTip(side, cell);
    });
    host.addEventListener('mouseleave', () => {
      if (document.activeElement === host) showTip(side, grid.active);
      else tip.hidden = true;
    });
    host.addEventListener('click', (event) => {
      const cell = cellOf(event.target);
      if (cell < 0) return;
      grid.active = cell;
      markActive(side);
      selectCell(side, cell);
    });
    host.addEventListener('keydown', (event) => {
      const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -Columns, ArrowDown: Columns };
      let cell = grid.active;
      if (event.key in moves) cell += moves[event.key];
      else if (event.key === 'Home') cell = 0;
      else if (event.key === 'End') cell = cells.length - 1;
      else if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        selectCell(side, grid.active);
        return;
      } else return;
      event.preventDefault();
      grid.active = Math.max(0, Math.min(cells.length - 1, cell));
      markActive(side);
      showTip(side, grid.active);
    });
    host.addEventListener('focus', () => {
      markActive(side);
      showTip(side, grid.active);
    });
    host.addEventListener('blur', () => {
      tip.hidden = true;
    });
  }

  function setUpMaps() {
    byId('old-map-title').textContent = 'old: ' + map.old.file;
    byId('new-map-title').textContent = 'new: ' + map.new.file;
    byId('maps-range').textContent =
      describeBlocks(0, map.lastBlock) + (map.blocksPerCell === 1 ? ', a block a cell' : ', ' + number(map.blocksPerCell) + ' blocks a cell');
    setUpMap('old');
    setUpMap('new');
    const legend = byId('legend');
    for (const kind of Kinds) {
      const item = element('li');
      item.append(element('span', 'cell k-' + kind), element('span', '', KindLabels[kind]));
      legend.append(item);
    }
  }

  // ---- The rows, read in pieces ------------------------------------------------------------------------
  // The tables grow as the rows arrive, sorted and filtered as they are.

  const RowsPerPiece = 50000;
  function takeAllRows() {
    const text = new RowsText(byId('zentrel-rows').textContent);
    const entryText = text.object('entries');
    const readEntries = columnReader(entries, entryText, data.counts.entries.listed, ['oldByteLength', 'newByteLength']);
    const readExtents = columnReader(extents, text.object('extents'), data.counts.extents.listed, ['oldBlockCount', 'newBlockCount']);
    const names = entryText.strings('name');
    const oldNames = entryText.strings('oldName');
    const unterminated = entryText.numbers('unterminated');
    entries.name = [];
    entries.oldName = [];
    entries.unterminated = new Uint8Array(entries.change.length);
    // Read again from the first row: the first piece replaces the first rows before anything is drawn.
    let shownAt = 0;
    const piece = () => {
      const taken = readEntries(RowsPerPiece);
      for (const name of names.take(RowsPerPiece)) entries.name.push(name);
      for (const name of oldNames.take(RowsPerPiece)) entries.oldName.push(name);
      entries.unterminated.set(unterminated.take(RowsPerPiece), entries.count);
      entries.count += taken;
      extents.count += readExtents(RowsPerPiece);
      const more = entries.count < entries.change.length || extents.count < extents.change.length;
      if (more && entries.count + extents.count < 2 * shownAt) return true;
      shownAt = entries.count + extents.count;
      showArrived();
      return more;
    };
    const done = () => {
      rows = true;
      arriving = false;
      showArrived();
      performance.mark('zentrel-rows-parsed');
      requestAnimationFrame(() =>
        setTimeout(() => {
          performance.mark('zentrel-ready');
          document.documentElement.dataset.ready = 'yes';
        }, 0),
      );
    };
    if (piece()) inPieces(piece, done);
    else done();
  }

  // The tables as far as the rows have arrived: in their sort order, filtered.
  function showArrived() {
    entryTable.grow(entries.count);
    extentTable.grow(extents.count);
    if (nameTest === null && byId('name-pattern').value !== '') byId('name-pattern').dispatchEvent(new Event('input'));
    updateCounts();
  }

  drawSummary();
  drawHeader();
  setUpMaps();
  setUpTables();
  // The first rows have arrived already: the tables sort and filter them, and the maps' cells show them,
  // while the browser still reads the rest of the page.
  takeFirstRows(entries, data.first.entries, ['oldByteLength', 'newByteLength']);
  entries.name = data.first.entries.name;
  entries.oldName = data.first.entries.oldName;
  entries.unterminated = Uint8Array.from(data.first.entries.unterminated);
  takeFirstRows(extents, data.first.extents, ['oldBlockCount', 'newBlockCount']);
  arriving = true;
  entryTable.setKeep(entryKept);
  extentTable.setKeep(extentKept);
  entryTable.locked = extentTable.locked = false;
  showArrived();
  requestAnimationFrame(() =>
    setTimeout(() => {
      performance.mark('zentrel-drawn');
      document.documentElement.dataset.drawn = 'yes';
    }, 0),
  );
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', takeAllRows);
  } else {
    takeAllRows();
  }
})();
