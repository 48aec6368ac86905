// The page of one cache, drawn from the data that zentrel-inspect --html put in the page beside this
// script. Every text of the cache is put into the page with textContent, as text: nothing here makes
// markup out of data.
(function () {
  const { element, plural, number, describeBlocks, hex, unitsOfShownName, compilePattern, VirtualTable, sortedRows, RowsText, inPieces } = PageParts;
  // Marks for the benchmark (bench/page_load.mjs): when the script starts, once the browser has read the
  // whole page, and when its data is parsed.
  performance.mark('zentrel-script');
  const data = JSON.parse(document.getElementById('zentrel-data').textContent);
  performance.mark('zentrel-parsed');
  const byId = (id) => document.getElementById(id);

  // ---- The tables as columns --------------------------------------------------------------------------
  // The page holds its data twice over: before this script what it shows at once (the summary, the whole
  // map, the first rows), after it every row, read in pieces once the browser has the whole page: the
  // tables, the selection, sorting and filtering work on the rows that have arrived, and the map, the
  // findings, the plan's rows and the folders are worked out once all have.

  const header = data.header;
  const blockSize = header.blockSize;
  const counts = data.counts;
  const entries = {};
  const extents = {};
  let loaded = false; // every row is here
  let arriving = false; // the rows are being read in pieces

  function takeRows(columns) {
    entries.count = columns.entries.firstBlock.length;
    entries.first = Float64Array.from(columns.entries.firstBlock);
    entries.length = Float64Array.from(columns.entries.byteLength);
    entries.names = columns.entries.name;
    entries.unterminated = new Set(columns.entries.unterminated);
    // Blocks are counted as the store counts them; without a block size no entry has any.
    entries.blocks = new Float64Array(entries.count);
    if (blockSize !== 0) {
      for (let i = 0; i < entries.count; i++) entries.blocks[i] = Math.ceil(entries.length[i] / blockSize);
    }
    extents.count = columns.extents.firstBlock.length;
    extents.first = Float64Array.from(columns.extents.firstBlock);
    extents.blocks = Float64Array.from(columns.extents.blockCount);
  }
  takeRows(data.first);

  // A name as the text report shows it: in quotes, with \\, \", \0, \xHH and \uHHHH for what would not
  // show as itself (the data holds it so, without the quotes).
  function shownName(row) {
    let text = '"' + entries.names[row] + '"';
    if (entries.unterminated.has(row)) text += ' (no terminating NUL)';
    return text;
  }

  // The name's own units, for matching a pattern: the shown form with its escapes undone.
  const unitsOfEscaped = new Map();
  function nameUnits(row) {
    const shown = entries.names[row];
    if (shown.indexOf('\\') < 0) return shown;
    let units = unitsOfEscaped.get(row);
    if (units === undefined) {
      units = unitsOfShownName(shown);
      unitsOfEscaped.set(row, units);
    }
    return units;
  }

  // Which names hold a surrogate, worked out once for each name (as the rows arrive, once a pattern
  // needs it, and once every row is read).
  let surrogateRows = new Uint8Array(0);
  let surrogatesKnown = 0; // of the first rows
  function hasSurrogate(row) {
    if (surrogatesKnown < entries.count) {
      const surrogate = /[\uD800-\uDFFF]/;
      if (surrogateRows.length < entries.count) {
        const grown = new Uint8Array(Math.max(counts.entries, entries.count));
        grown.set(surrogateRows.subarray(0, surrogatesKnown));
        surrogateRows = grown;
      }
      for (let i = surrogatesKnown; i < entries.count; i++) surrogateRows[i] = surrogate.test(nameUnits(i)) ? 1 : 0;
      surrogatesKnown = entries.count;
    }
    return surrogateRows[row] === 1;
  }

  // ---- Rows on the map ----------------------------------------------------------------------------------

  const figures = data.figures;
  const plan = data.plan;
  const places = data.map;
  const blocksOf = (bytes) => (blockSize === 0 ? 0 : Math.ceil(bytes / blockSize));
  const areaBlocks = places.indexAreaBlocks;
  const grownAreaBlocks = places.grownAreaBlocks;
  // Blocks from here on lie wholly past the end of a file that holds the cache's data.
  const pastEndBlock = places.pastEndBlock === null ? Infinity : places.pastEndBlock;
  const lastBlock = places.lastBlock;
  // [first, end) of the blocks that two rows or more hold, and of those that the next save cuts away.
  let shared = [];
  let trims = [];
  const ranges = (columns) => columns.first.map((first, i) => [first, first + columns.count[i]]);

  // What a cell's colour says, the first that applies, in the order of the data.
  const KindLabels = {
    overlap: 'overlap: blocks that two rows or more hold',
    trim: 'rows the next save removes or shortens',
    entry: 'entries',
    extent: 'extents',
    index: 'the index area',
    growth: 'the area the next save grows the index area to',
    beyond: 'beyond the end of the file',
    free: 'free',
  };
  const Kinds = places.kinds.map((name) => ({ name, label: KindLabels[name] }));

  // ---- Selection --------------------------------------------------------------------------------------

  const selection = { entries: new Uint8Array(counts.entries), extents: new Uint8Array(counts.extents), entryCount: 0, extentCount: 0 };

  // Rows that have not arrived yet cannot be chosen, but those that have can.
  function select(entryRows, extentRows) {
    selection.entries.fill(0);
    selection.extents.fill(0);
    for (const row of entryRows) selection.entries[row] = 1;
    for (const row of extentRows) selection.extents[row] = 1;
    selection.entryCount = selection.entries.reduce((sum, v) => sum + v, 0);
    selection.extentCount = selection.extents.reduce((sum, v) => sum + v, 0);
    afterSelectionChange();
  }

  // ---- The summary ------------------------------------------------------------------------------------

  const findingCount = counts.findings;

  function drawSummary() {
    document.title = 'zentrel-inspect: ' + data.file;
    byId('file-name').textContent = data.file;
    const size = data.fileBytes === null ? 'size unknown' : plural(data.fileBytes, 'byte', 'bytes');
    byId('file-facts').textContent = size + ' \u00b7 ' + data.program;
    const lines = byId('summary-lines');
    for (const [label, value] of data.summary) lines.append(element('dt', '', label), element('dd', '', value));
    const verdict = byId('verdict');
    verdict.textContent =
      findingCount === 0 ? 'Sound: the check found nothing.' : 'The check found ' + plural(findingCount, 'thing', 'things') + ' (below).';
    verdict.className = findingCount === 0 ? 'sound' : 'found';
    byId('made-by').textContent = 'Written by ' + data.program + '. The page holds its data and loads nothing else.';
  }

  // ---- The block map ----------------------------------------------------------------------------------

  const MaxCells = places.maxCells;
  const map = byId('map');
  map.style.gridTemplateColumns = 'repeat(' + places.columns + ', 14px)';
  const tip = byId('map-tip');
  const MapColumns = places.columns;
  const mapCells = []; // the map's cells, in their order
  let tipCell = -1; // the cell the tip describes
  let activeCell = -1; // the cell the keyboard is on
  const mapView = { from: 0, to: lastBlock, per: 1, cells: 0 };
  let cellFacts = null;

  // Adds 1 to the cells that [from, to) touches in `counts` (taken as differences, summed afterwards).
  function mark(counts, from, to) {
    const lo = Math.max(from, mapView.from);
    const hi = Math.min(to, mapView.to);
    if (lo >= hi) return;
    counts[Math.floor((lo - mapView.from) / mapView.per)]++;
    counts[Math.floor((hi - 1 - mapView.from) / mapView.per) + 1]--;
  }

  function summed(counts) {
    for (let i = 1; i < counts.length; i++) counts[i] += counts[i - 1];
    return counts;
  }

  function computeCells() {
    const span = mapView.to - mapView.from;
    mapView.per = Math.max(1, Math.ceil(span / MaxCells));
    mapView.cells = Math.ceil(span / mapView.per);
    const n = mapView.cells + 1;
    if (!loaded) {
      // Until the rows are read, the whole map as zentrel-inspect drew it: a kind a cell.
      const facts = { selected: new Int32Array(n) };
      for (const kind of Kinds) facts[kind.name] = new Int32Array(n);
      mark(facts.beyond, pastEndBlock, Infinity);
      summed(facts.beyond);
      for (let cell = 0; cell < mapView.cells; cell++) facts[Kinds[places.cells.charCodeAt(cell) - 48].name][cell] = 1;
      cellFacts = facts;
      return;
    }
    const facts = {
      entry: new Int32Array(n),
      extent: new Int32Array(n),
      overlap: new Int32Array(n),
      trim: new Int32Array(n),
      growth: new Int32Array(n),
      index: new Int32Array(n),
      beyond: new Int32Array(n),
      selected: new Int32Array(n),
    };
    for (let i = 0; i < entries.count; i++) {
      if (entries.blocks[i] !== 0) mark(facts.entry, entries.first[i], entries.first[i] + entries.blocks[i]);
    }
    for (let i = 0; i < extents.count; i++) {
      if (extents.blocks[i] !== 0) mark(facts.extent, extents.first[i], extents.first[i] + extents.blocks[i]);
    }
    for (const [from, to] of shared) mark(facts.overlap, from, to);
    for (const [from, to] of trims) mark(facts.trim, from, to);
    mark(facts.index, 0, areaBlocks);
    mark(facts.growth, areaBlocks, grownAreaBlocks);
    if (pastEndBlock !== Infinity) mark(facts.beyond, pastEndBlock, Infinity);
    for (const name of Object.keys(facts)) if (name !== 'selected') summed(facts[name]);
    cellFacts = facts;
    markSelectedCells();
  }

  function markSelectedCells() {
    const selected = cellFacts.selected;
    selected.fill(0);
    if (selection.entryCount !== 0) {
      for (let i = 0; i < entries.count; i++) {
        if (selection.entries[i] && entries.blocks[i] !== 0) mark(selected, entries.first[i], entries.first[i] + entries.blocks[i]);
      }
    }
    if (selection.extentCount !== 0) {
      for (let i = 0; i < extents.count; i++) {
        if (selection.extents[i] && extents.blocks[i] !== 0) mark(selected, extents.first[i], extents.first[i] + extents.blocks[i]);
      }
    }
    summed(selected);
  }

  function kindOfCell(cell) {
    for (const kind of Kinds) {
      if (kind.name === 'free') break;
      if (cellFacts[kind.name][cell] > 0) return kind.name;
    }
    return 'free';
  }

  function cellBlocks(cell) {
    const first = mapView.from + cell * mapView.per;
    return [first, Math.min(first + mapView.per, mapView.to)];
  }

  function drawMap() {
    computeCells();
    // The cells go in rows of the map's columns, each a grid row to assistive technology that lays out as
    // if it were not there (display: contents).
    const cells = mapCells;
    while (cells.length > mapView.cells) cells.pop().remove();
    while (cells.length < mapView.cells) {
      if (cells.length % MapColumns === 0) {
        const row = element('div', 'map-row');
        row.setAttribute('role', 'row');
        map.append(row);
      }
      const cell = element('div', 'cell');
      cell.setAttribute('role', 'gridcell');
      cell.id = 'map-cell-' + cells.length;
      cell.dataset.index = String(cells.length);
      map.lastChild.append(cell);
      cells.push(cell);
    }
    for (const row of [...map.children]) if (row.childElementCount === 0) row.remove();
    for (let cell = 0; cell < mapView.cells; cell++) {
      const kind = kindOfCell(cell);
      const [first, end] = cellBlocks(cell);
      const cellElement = cells[cell];
      let className = 'cell k-' + kind;
      if (kind !== 'beyond' && cellFacts.beyond[cell] > 0) className += ' past-end';
      if (cellFacts.selected[cell] > 0) className += ' selected';
      cellElement.className = className;
      cellElement.dataset.kind = kind;
      cellElement.dataset.first = String(first);
      cellElement.dataset.end = String(end);
    }
    byId('map-range').textContent =
      describeBlocks(mapView.from, mapView.to - mapView.from) +
      (mapView.per === 1 ? ', a block a cell' : ', ' + number(mapView.per) + ' blocks a cell');
    byId('map-from').value = String(mapView.from);
    byId('map-to').value = String(mapView.to - 1);
    // The cells now stand for other blocks: the tip and the active cell follow what they show.
    activeCell = Math.min(activeCell, mapView.cells - 1);
    markActiveCell();
    if (!tip.hidden && tipCell >= 0 && tipCell < mapView.cells) tip.textContent = describeCell(tipCell);
    else if (tipCell >= mapView.cells) hideTip();
  }

  function redrawSelectedCells() {
    markSelectedCells();
    const cells = mapCells;
    for (let cell = 0; cell < mapView.cells; cell++) cells[cell].classList.toggle('selected', cellFacts.selected[cell] > 0);
  }

  function zoomTo(from, to) {
    if (!loaded) return;
    from = Math.max(0, Math.floor(from));
    to = Math.min(lastBlock, Math.ceil(to));
    if (!(to > from)) return;
    mapView.from = from;
    mapView.to = to;
    drawMap();
  }

  // The rows that hold a block of [from, to).
  function rowsIn(from, to) {
    const entryRows = [];
    const extentRows = [];
    for (let i = 0; i < entries.count; i++) {
      if (entries.blocks[i] !== 0 && entries.first[i] < to && entries.first[i] + entries.blocks[i] > from) entryRows.push(i);
    }
    for (let i = 0; i < extents.count; i++) {
      if (extents.blocks[i] !== 0 && extents.first[i] < to && extents.first[i] + extents.blocks[i] > from) extentRows.push(i);
    }
    return { entryRows, extentRows };
  }

  function describeCell(cell) {
    const [first, end] = cellBlocks(cell);
    const lines = [describeBlocks(first, end - first)];
    const kinds = Kinds.filter((kind) => kind.name !== 'free' && cellFacts[kind.name][cell] > 0).map((kind) => kind.label);
    lines.push(kinds.length === 0 ? 'free' : kinds.join('; '));
    const { entryRows, extentRows } = rowsIn(first, end);
    if (!loaded) lines.push('(the rows are still being read: ' + plural(entries.count, 'entry', 'entries') + ' so far)');
    if (entryRows.length !== 0) {
      const named = entryRows.slice(0, 3).map((row) => 'entry ' + row + ' ' + shownName(row));
      if (entryRows.length > 3) named.push('and ' + plural(entryRows.length - 3, 'more entry', 'more entries'));
      lines.push(named.join('\n'));
    }
    if (extentRows.length !== 0) {
      const listed = extentRows.slice(0, 3).map((row) => 'extent ' + row + ' (' + describeBlocks(extents.first[row], extents.blocks[row]) + ')');
      if (extentRows.length > 3) listed.push('and ' + plural(extentRows.length - 3, 'more extent', 'more extents'));
      lines.push(listed.join('\n'));
    }
    return lines.join('\n');
  }

  function cellIndexOf(target) {
    if (!target.classList || !target.classList.contains('cell') || !map.contains(target)) return -1;
    return Number(target.dataset.index);
  }

  // The tip says what lies in one cell, the one pointed at or, from the keyboard, the active one.
  function showTip(cell) {
    tipCell = cell;
    tip.textContent = describeCell(cell);
    tip.dataset.cell = String(cell);
    tip.hidden = false;
    const box = mapCells[cell].getBoundingClientRect();
    tip.style.left = Math.min(box.right + 8, window.innerWidth - 440) + 'px';
    tip.style.top = box.bottom + 6 + 'px';
  }

  function hideTip() {
    tip.hidden = true;
    tipCell = -1;
  }

  function markActiveCell() {
    for (const cell of map.querySelectorAll('.cell.active')) cell.classList.remove('active');
    if (activeCell < 0 || activeCell >= mapCells.length) {
      map.removeAttribute('aria-activedescendant');
      return;
    }
    mapCells[activeCell].classList.add('active');
    map.setAttribute('aria-activedescendant', mapCells[activeCell].id);
  }

  function selectCell(cell) {
    const [first, end] = cellBlocks(cell);
    const { entryRows, extentRows } = rowsIn(first, end);
    select(entryRows, extentRows);
    revealSelection();
  }

  function setUpMap() {
    let dragFrom = -1;
    map.tabIndex = 0;
    map.addEventListener('mouseover', (event) => {
      const cell = cellIndexOf(event.target);
      if (cell < 0 || cell === tipCell) return;
      showTip(cell);
    });
    map.addEventListener('mouseleave', () => {
      if (document.activeElement === map && activeCell >= 0) showTip(activeCell);
      else hideTip();
    });
    // From the keyboard: the arrows move the active cell (a row of the map up and down), Home and End go
    // to the first and last, Enter or Space selects its rows as a click does.
    map.addEventListener('keydown', (event) => {
      const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -MapColumns, ArrowDown: MapColumns };
      let cell = activeCell < 0 ? 0 : activeCell;
      if (event.key in moves) cell += moves[event.key];
      else if (event.key === 'Home') cell = 0;
      else if (event.key === 'End') cell = mapView.cells - 1;
      else if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        if (activeCell >= 0) selectCell(activeCell);
        return;
      } else return;
      event.preventDefault();
      activeCell = Math.max(0, Math.min(mapView.cells - 1, cell));
      markActiveCell();
      showTip(activeCell);
    });
    map.addEventListener('focus', () => {
      if (activeCell < 0) activeCell = 0;
      markActiveCell();
      showTip(activeCell);
    });
    map.addEventListener('blur', hideTip);
    map.addEventListener('mousedown', (event) => {
      dragFrom = cellIndexOf(event.target);
      event.preventDefault();
    });
    window.addEventListener('mouseup', (event) => {
      if (dragFrom < 0) return;
      const from = dragFrom;
      dragFrom = -1;
      for (const dragged of map.querySelectorAll('.dragged')) dragged.classList.remove('dragged');
      const to = cellIndexOf(event.target);
      if (to < 0) return;
      if (to === from) {
        activeCell = from;
        markActiveCell();
        selectCell(from);
        return;
      }
      const lo = Math.min(from, to);
      const hi = Math.max(from, to);
      zoomTo(cellBlocks(lo)[0], cellBlocks(hi)[1]);
    });
    map.addEventListener('mousemove', (event) => {
      if (dragFrom < 0) return;
      const to = cellIndexOf(event.target);
      if (to < 0) return;
      const lo = Math.min(dragFrom, to);
      const hi = Math.max(dragFrom, to);
      const cells = mapCells;
      for (let cell = 0; cell < cells.length; cell++) cells[cell].classList.toggle('dragged', cell >= lo && cell <= hi && lo !== hi);
    });
    byId('map-whole').addEventListener('click', () => zoomTo(0, lastBlock));
    byId('map-out').addEventListener('click', () => {
      const span = mapView.to - mapView.from;
      const middle = mapView.from + span / 2;
      const wider = span * 4;
      const from = Math.max(0, middle - wider / 2);
      zoomTo(from, from + wider);
    });
    byId('map-to-selection').addEventListener('click', () => {
      let from = Infinity;
      let to = -Infinity;
      for (let i = 0; i < entries.count; i++) {
        if (selection.entries[i] && entries.blocks[i] !== 0) {
          from = Math.min(from, entries.first[i]);
          to = Math.max(to, entries.first[i] + entries.blocks[i]);
        }
      }
      for (let i = 0; i < extents.count; i++) {
        if (selection.extents[i] && extents.blocks[i] !== 0) {
          from = Math.min(from, extents.first[i]);
          to = Math.max(to, extents.first[i] + extents.blocks[i]);
        }
      }
      if (to > from) zoomTo(from, to);
    });
    const go = () => {
      const from = Number(byId('map-from').value);
      const last = Number(byId('map-to').value);
      if (Number.isFinite(from) && Number.isFinite(last)) zoomTo(from, last + 1);
    };
    byId('map-go').addEventListener('click', go);
    for (const id of ['map-from', 'map-to']) {
      byId(id).addEventListener('keydown', (event) => {
        if (event.key === 'Enter') go();
      });
    }
    const legend = byId('legend');
    for (const kind of Kinds) {
      const item = element('li');
      item.append(element('span', 'cell k-' + kind.name), element('span', '', kind.label));
      legend.append(item);
    }
    const striped = element('li');
    striped.append(element('span', 'cell k-entry past-end'), element('span', '', 'stripes: rows past the end of the file'));
    legend.append(striped);
    drawMap();
  }

  // ---- The tables -------------------------------------------------------------------------------------

  let entryTable = null;
  let extentTable = null;
  let nameTest = null; // the compiled pattern, or null for every name
  let selectedEntriesOnly = false;
  let selectedExtentsOnly = false;

  function entryKept(row) {
    if (selectedEntriesOnly && !selection.entries[row]) return false;
    if (!nameTest) return true;
    if (nameTest.row !== undefined) return nameTest.row === row;
    return nameTest.test(nameUnits(row), row);
  }

  function extentKept(row) {
    return !selectedExtentsOnly || selection.extents[row] === 1;
  }

  function countText(table, total, one, several) {
    const shown = table.length();
    return shown === total ? plural(total, one, several) : number(shown) + ' of ' + plural(total, one, several);
  }

  function updateCounts() {
    if (!loaded && !arriving) {
      byId('entry-count').textContent = plural(counts.entries, 'entry', 'entries') + ' (reading them\u2026)';
      byId('extent-count').textContent = plural(counts.extents, 'extent', 'extents') + ' (reading them\u2026)';
      return;
    }
    if (!loaded) {
      const shownOf = (table, total, one, several) => number(table.length()) + ' of ' + plural(total, one, several) + ' read so far';
      let text = shownOf(entryTable, counts.entries, 'entry', 'entries');
      if (selection.entryCount !== 0) text += ', ' + number(selection.entryCount) + ' selected';
      byId('entry-count').textContent = text;
      byId('extent-count').textContent = shownOf(extentTable, counts.extents, 'extent', 'extents');
      return;
    }
    let text = countText(entryTable, entries.count, 'entry', 'entries');
    if (selection.entryCount !== 0) text += ', ' + number(selection.entryCount) + ' selected';
    byId('entry-count').textContent = text;
    text = countText(extentTable, extents.count, 'extent', 'extents');
    if (selection.extentCount !== 0) text += ', ' + number(selection.extentCount) + ' selected';
    byId('extent-count').textContent = text;
  }

  // Selects the row when it is not, and the other way round; the change in the count of selected rows.
  function toggleRow(rows, row) {
    rows[row] ^= 1;
    return rows[row] ? 1 : -1;
  }

  function setUpTables() {
    const notRead = header.knownVersion ? 'none' : 'not read: the version is unknown';
    entryTable = new VirtualTable(byId('entries'), {
      label: 'the entries',
      count: entries.count,
      emptyText: notRead,
      columns: [
        { title: 'index', width: '6em', number: true, text: (row) => String(row), key: (row) => row },
        { title: 'first block', width: '8em', number: true, text: (row) => String(entries.first[row]), key: (row) => entries.first[row] },
        { title: 'length', width: '8em', number: true, text: (row) => String(entries.length[row]), key: (row) => entries.length[row] },
        {
          title: 'blocks',
          width: '6em',
          number: true,
          text: (row) => (blockSize === 0 ? '-' : String(entries.blocks[row])),
          key: (row) => entries.blocks[row],
        },
        { title: 'name', width: 'minmax(0, 1fr)', className: 'name', titleText: true, text: shownName, key: (row) => entries.names[row] },
      ],
      rowClass: (row) => (selection.entries[row] ? 'selected' : ''),
      onRowClick: (row) => {
        selection.entryCount += toggleRow(selection.entries, row);
        afterSelectionChange();
      },
    });
    extentTable = new VirtualTable(byId('extents'), {
      label: 'the extents',
      count: extents.count,
      emptyText: notRead,
      columns: [
        { title: 'index', width: '6em', number: true, text: (row) => String(row), key: (row) => row },
        { title: 'first block', width: '8em', number: true, text: (row) => String(extents.first[row]), key: (row) => extents.first[row] },
        { title: 'blocks', width: '6em', number: true, text: (row) => String(extents.blocks[row]), key: (row) => extents.blocks[row] },
        { title: '', width: 'minmax(0, 1fr)', text: () => '' },
      ],
      rowClass: (row) => (selection.extents[row] ? 'selected' : ''),
      onRowClick: (row) => {
        selection.extentCount += toggleRow(selection.extents, row);
        afterSelectionChange();
      },
    });
    entryTable.setKeep(entryKept);
    extentTable.setKeep(extentKept);

    const pattern = byId('name-pattern');
    let pending = false;
    const applyPattern = () => {
      pending = false;
      if (!loaded && !arriving) return; // applied once the rows begin to arrive
      const started = performance.now();
      nameTest = pattern.value === '' ? null : compilePattern(pattern.value, hasSurrogate);
      entryTable.body.scrollTop = 0;
      entryTable.refreshView();
      updateCounts();
      performance.measure('zentrel-filter', { start: started, end: performance.now() });
      byId('entries').dataset.pattern = pattern.value;
    };
    pattern.addEventListener('input', () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(applyPattern);
    });
    byId('entries-selected-only').addEventListener('change', (event) => {
      selectedEntriesOnly = event.target.checked;
      entryTable.refreshView();
      updateCounts();
    });
    byId('extents-selected-only').addEventListener('change', (event) => {
      selectedExtentsOnly = event.target.checked;
      extentTable.refreshView();
      updateCounts();
    });
    byId('clear-selection').addEventListener('click', () => select([], []));
    updateCounts();
  }

  // What shows the selection: the map's cells, the tables' rows and the counts.
  function afterSelectionChange() {
    redrawSelectedCells();
    entryTable.refreshView();
    extentTable.refreshView();
    updateCounts();
  }

  // Shows the first selected row of each table.
  function revealSelection() {
    const firstEntry = selection.entries.indexOf(1);
    const firstExtent = selection.extents.indexOf(1);
    if (firstEntry >= 0) entryTable.scrollToRow(firstEntry);
    if (firstExtent >= 0) extentTable.scrollToRow(firstExtent);
  }

  function selectAndReveal(entryRows, extentRows) {
    select(entryRows, extentRows);
    revealSelection();
    (entryRows.length !== 0 ? byId('entries') : byId('extents')).scrollIntoView({ block: 'nearest' });
  }

  // ---- Folders: where the space goes ------------------------------------------------------------------
  // The folders of the entries' names as zentrel-inspect --tree finds them: a name splits at each "/", or
  // at each "\" when it holds no "/". One level is worked out at a time, from every name, when it is
  // shown; a rectangle's area is its blocks (its bytes where the block size is 0), laid out squarified.

  // A name's path for splitting: its shown form and the separator in it. The shown form writes a "\" of
  // the name as "\\"; such a name is rewritten with U+0001, which the shown form never holds raw.
  const splitForms = new Map();
  function pathOf(row) {
    const shown = entries.names[row];
    if (shown.indexOf('/') >= 0 || shown.indexOf('\\\\') < 0) return { text: shown, separator: '/' };
    let text = splitForms.get(row);
    if (text === undefined) {
      text = shown.replace(/\\(?:x[0-9A-F]{2}|u[0-9A-F]{4}|.)/g, (escape) => (escape === '\\\\' ? '\u0001' : escape));
      splitForms.set(row, text);
    }
    return { text, separator: '\u0001' };
  }

  // What colours an entry as the map would: an overlap, a row the next save cuts, or an entry; a folder
  // takes the first of these that one of its entries has.
  const TreeKinds = ['overlap', 'trim', 'entry'];
  let entryKinds = null;
  function treeKindOf(row) {
    if (!entryKinds) {
      entryKinds = new Uint8Array(entries.count).fill(2);
      for (const row of planRows) entryKinds[row] = 1;
      for (const group of findingGroups) {
        if (group.kind !== 'entries-overlap' && group.kind !== 'extent-overlaps-entry') continue;
        for (const column of [group.entry, group.otherEntry]) if (column) for (const row of column) entryKinds[row] = 0;
      }
    }
    return entryKinds[row];
  }

  const treePath = []; // the parts of the folder shown, in their shown form
  const MaxTreeCells = 300;

  // Where row `row` goes below the folder `parts`: the name of the folder or entry directly inside it
  // (`folder` tells which), or null for a row outside it.
  function childOf(row, parts) {
    const { text, separator } = pathOf(row);
    let at = 0;
    for (const part of parts) {
      if (!text.startsWith(part, at) || text[at + part.length] !== separator) return null;
      at += part.length + 1;
    }
    const end = text.indexOf(separator, at);
    return end < 0 ? { name: text.slice(at), folder: false } : { name: text.slice(at, end), folder: true };
  }

  // The rows below the folder `parts` that go into the children `wanted` (a test of a child's name and
  // kind), found again when asked for rather than kept for every child of a level.
  function rowsBelow(parts, wanted) {
    const rows = [];
    for (let row = 0; row < entries.count; row++) {
      const child = childOf(row, parts);
      if (child && wanted(child, row)) rows.push(row);
    }
    return rows;
  }

  // The folders and entries directly inside the folder `parts`, with what each holds below it: the
  // MaxTreeCells largest in order, and the sums of the rest. A level can hold a million children, so
  // their figures are kept in columns and only the largest are picked out and sorted.
  function treeLevel(parts) {
    const index = new Map(); // a folder's name -> its place in the columns
    const names = [];
    const isFolder = [];
    const blocks = [];
    const bytes = [];
    const counts = [];
    const kinds = [];
    const firstRow = [];
    for (let row = 0; row < entries.count; row++) {
      const child = childOf(row, parts);
      if (!child) continue;
      let at = child.folder ? index.get(child.name) : undefined;
      if (at === undefined) {
        at = names.length;
        if (child.folder) index.set(child.name, at);
        names.push(child.name);
        isFolder.push(child.folder);
        blocks.push(0);
        bytes.push(0);
        counts.push(0);
        kinds.push(2);
        firstRow.push(row);
      }
      blocks[at] += entries.blocks[row];
      bytes[at] += entries.length[row];
      counts[at] += 1;
      kinds[at] = Math.min(kinds[at], treeKindOf(row));
    }
    const byBytes = blocks.every((value) => value === 0);
    const value = byBytes ? bytes : blocks;
    const before = (a, b) =>
      value[b] - value[a] || bytes[b] - bytes[a] || counts[b] - counts[a] || (names[a] < names[b] ? -1 : names[a] > names[b] ? 1 : 0);
    // The largest, kept in order while the children go by: a child enters only when it is larger than the
    // smallest kept.
    const top = [];
    for (let at = 0; at < names.length; at++) {
      if (value[at] <= 0) continue;
      if (top.length === MaxTreeCells && before(top[top.length - 1], at) <= 0) continue;
      let place = top.length;
      while (place > 0 && before(top[place - 1], at) > 0) place--;
      top.splice(place, 0, at);
      if (top.length > MaxTreeCells) top.pop();
    }
    const item = (at) => ({ name: names[at], folder: isFolder[at], row: firstRow[at], blocks: blocks[at], bytes: bytes[at], entries: counts[at], kind: kinds[at] });
    const shown = top.map(item);
    const rest = { rest: true, count: names.length - top.length, blocks: 0, bytes: 0, entries: 0 };
    const sum = (column) => column.reduce((total, v) => total + v, 0);
    rest.blocks = sum(blocks) - sum(shown.map((i) => i.blocks));
    rest.bytes = sum(bytes) - sum(shown.map((i) => i.bytes));
    rest.entries = sum(counts) - sum(shown.map((i) => i.entries));
    return { shown, rest, byBytes, children: names.length };
  }

  // Squarified layout (Bruls, Huizing and van Wijk): rows of rectangles along the shorter side, each row
  // taking rectangles while that makes its worst aspect ratio no worse.
  function squarify(values, x, y, width, height) {
    const boxes = [];
    const total = values.reduce((sum, v) => sum + v, 0);
    if (total <= 0) return boxes;
    const scale = (width * height) / total;
    let start = 0;
    while (start < values.length) {
      const side = Math.min(width, height);
      let end = start;
      let sum = 0;
      let worst = Infinity;
      while (end < values.length) {
        const area = values[end] * scale;
        const next = sum + area;
        const long = next / side;
        let max = 0;
        for (let i = start; i <= end; i++) {
          const a = values[i] * scale;
          const short = a / long;
          max = Math.max(max, long / short, short / long);
        }
        if (max > worst) break;
        worst = max;
        sum = next;
        end++;
      }
      const thickness = sum / side;
      let offset = 0;
      for (let i = start; i < end; i++) {
        const length = (values[i] * scale) / thickness;
        if (width >= height) boxes.push([x, y + offset, thickness, length]);
        else boxes.push([x + offset, y, length, thickness]);
        offset += length;
      }
      if (width >= height) {
        x += thickness;
        width -= thickness;
      } else {
        y += thickness;
        height -= thickness;
      }
      start = end;
    }
    return boxes;
  }

  const shownPathOf = (parts) => '"' + parts.join('/') + '"';

  function treeTip(cell, item) {
    const tip = byId('tree-tip');
    const path = item.rest ? item.name : shownPathOf([...treePath, item.name]);
    const what = item.rest ? '' : item.folder ? 'folder ' : 'entry ' + item.row + ' ';
    tip.textContent = what + path + '\n' + plural(item.blocks, 'block', 'blocks') + ', ' + plural(item.bytes, 'byte', 'bytes') + ', ' + plural(item.entries, 'entry', 'entries');
    const box = cell.getBoundingClientRect();
    tip.style.left = Math.min(box.left + 8, window.innerWidth - 430) + 'px';
    tip.style.top = box.bottom + 4 + 'px';
    tip.hidden = false;
  }

  function drawTree() {
    const host = byId('tree');
    host.replaceChildren();
    byId('tree-tip').hidden = true;
    byId('tree-up').disabled = treePath.length === 0;
    byId('tree-path').textContent = treePath.length === 0 ? '(all entries)' : shownPathOf(treePath);
    const level = treeLevel(treePath);
    const value = (item) => (level.byBytes ? item.bytes : item.blocks);
    const shown = level.shown.slice();
    if (level.rest.count !== 0) shown.push({ ...level.rest, name: number(level.rest.count) + ' more' });
    const parts = treePath.slice();
    const shownNames = new Set(level.shown.filter((i) => i.folder).map((i) => i.name));
    const shownRows = new Set(level.shown.filter((i) => !i.folder).map((i) => i.row));
    const rowsOf = (item) => {
      if (item.rest) return rowsBelow(parts, (child, row) => (child.folder ? !shownNames.has(child.name) : !shownRows.has(row)));
      if (item.folder) return rowsBelow(parts, (child) => child.folder && child.name === item.name);
      return [item.row];
    };
    // The rest in its place among the others by size, as the layout takes them largest first.
    shown.sort((a, b) => value(b) - value(a));
    const boxes = squarify(shown.map((item) => Math.max(value(item), 1)), 0, 0, host.clientWidth, host.clientHeight);
    shown.forEach((item, i) => {
      const [x, y, w, h] = boxes[i];
      const cell = element('button', 'tm-cell ' + (item.rest ? 'tm-rest' : (item.folder ? 'tm-folder ' : '') + 'k-' + TreeKinds[item.kind]));
      // The name on a plate of its own, legible on every kind's colour.
      cell.append(element('span', 'tm-label', item.name));
      cell.type = 'button';
      cell.style.left = x + 'px';
      cell.style.top = y + 'px';
      cell.style.width = w + 'px';
      cell.style.height = h + 'px';
      cell.dataset.name = item.name;
      cell.dataset.blocks = String(item.blocks);
      cell.dataset.bytes = String(item.bytes);
      cell.dataset.entries = String(item.entries);
      cell.dataset.kind = item.rest ? 'rest' : item.folder ? 'folder' : 'entry';
      cell.setAttribute('aria-label', (item.folder ? 'folder ' : item.rest ? '' : 'entry ') + item.name + ': ' + plural(item.blocks, 'block', 'blocks'));
      const tip = () => treeTip(cell, item);
      cell.addEventListener('mouseenter', tip);
      cell.addEventListener('focus', tip);
      cell.addEventListener('mouseleave', () => (byId('tree-tip').hidden = true));
      cell.addEventListener('blur', () => (byId('tree-tip').hidden = true));
      cell.addEventListener('click', () => {
        select(rowsOf(item), []);
        if (item.folder) {
          treePath.push(item.name);
          drawTree();
          byId('tree').querySelector('.tm-cell')?.focus();
        }
      });
      host.append(cell);
    });
    host.dataset.children = String(level.children);
  }

  function setUpTree() {
    byId('tree-up').addEventListener('click', () => {
      if (treePath.length === 0) return;
      treePath.pop();
      drawTree();
    });
    drawTree();
  }

  // ---- Findings and the save plan ---------------------------------------------------------------------

  function rowLinks(entryRows, extentRows) {
    const links = [];
    for (const row of entryRows) links.push({ text: 'entry ' + row, action: () => selectAndReveal([row], []) });
    for (const row of extentRows) links.push({ text: 'extent ' + row, action: () => selectAndReveal([], [row]) });
    if (entryRows.length + extentRows.length > 1) {
      links.push({ text: 'both', action: () => selectAndReveal(entryRows, extentRows) });
    }
    return links;
  }

  // A finding about rows in the words of the text report, put together from the rows and the figures when
  // it is shown: the page stores each finding as its kind and rows, never its sentence. Byte positions can
  // pass 2^53, so they are worked out as BigInts, with the text report's 64-bit arithmetic.
  const wideBlockSize = BigInt(blockSize);
  const u64 = (value) => BigInt.asUintN(64, value).toString();
  const entryPart = (row) => 'entry ' + row + ' (' + describeBlocks(entries.first[row], entries.blocks[row]) + ')';
  const extentPart = (row) => 'extent ' + row + ' (' + describeBlocks(extents.first[row], extents.blocks[row]) + ')';
  const bytesPart = (start, end) => 'bytes ' + u64(start) + '-' + u64(end - 1n);
  const entryBytes = (row) => {
    const start = BigInt(entries.first[row]) * wideBlockSize;
    return bytesPart(start, start + BigInt(entries.length[row]));
  };
  const areaPart = () => 'the index area (' + describeBlocks(0, figures.indexAreaBlocks) + ')';
  const capacityPart = () => 'the capacity of ' + figures.capacityBlocks + ' whole blocks';
  const fileEndPart = () => 'the end of the file at byte ' + data.fileBytes;
  const sentenceOf = {
    'entry-in-index-area': (g, i) => entryPart(g.entry[i]) + ' lies in ' + areaPart(),
    'extent-in-index-area': (g, i) => extentPart(g.extent[i]) + ' lies in ' + areaPart(),
    'entries-overlap': (g, i) => entryPart(g.entry[i]) + ' overlaps ' + entryPart(g.otherEntry[i]),
    'extent-overlaps-entry': (g, i) => extentPart(g.extent[i]) + ' overlaps ' + entryPart(g.entry[i]),
    'extents-overlap': (g, i) => extentPart(g.extent[i]) + ' overlaps ' + extentPart(g.otherExtent[i]),
    'entry-beyond-capacity': (g, i) => entryPart(g.entry[i]) + ' reaches past ' + capacityPart(),
    'extent-beyond-capacity': (g, i) => extentPart(g.extent[i]) + ' reaches past ' + capacityPart(),
    'entry-overlaps-index': (g, i) =>
      entryPart(g.entry[i]) + ' has its data at ' + entryBytes(g.entry[i]) + ', inside the index as stored (' + bytesPart(0n, BigInt(figures.indexBytes)) + ')',
    'entry-beyond-end-of-file': (g, i) => entryPart(g.entry[i]) + ' has its data at ' + entryBytes(g.entry[i]) + ', past ' + fileEndPart(),
    'extent-beyond-end-of-file': (g, i) => {
      const row = g.extent[i];
      const end = (BigInt(extents.first[row]) + BigInt(extents.blocks[row])) * wideBlockSize;
      return extentPart(row) + ' ends at byte ' + end + ', past ' + fileEndPart();
    },
  };
  const findingSentence = (group, i) => (group.message ? group.message[i] : sentenceOf[group.kind](group, i));

  function findingRows(group, i) {
    const entryRows = [group.entry, group.otherEntry].filter((column) => column).map((column) => column[i]);
    const extentRows = [group.extent, group.otherExtent].filter((column) => column).map((column) => column[i]);
    return { entryRows, extentRows };
  }

  // A group this large starts folded: its table is made when it is first opened.
  const FoldedFindings = 100;

  // One group of findings: its kind and count, folded when large, its findings filtered by a text they hold.
  function setUpFindingGroup(host, group) {
    const details = element('details', 'finding-group');
    details.dataset.kind = group.kind;
    const summary = element('summary', '', '');
    const count = element('span', 'finding-count', plural(group.count, 'finding', 'findings'));
    summary.append(element('span', 'finding-kind', group.kind), ' ', count);
    details.append(summary);
    host.append(details);
    let table = null;
    const open = () => {
      if (table) return;
      const tools = element('div', 'table-tools');
      const label = element('label', '', 'findings that hold ');
      const filter = element('input');
      filter.type = 'search';
      filter.className = 'finding-filter';
      filter.setAttribute('aria-label', 'Show the ' + group.kind + ' findings that hold this text');
      label.append(filter);
      tools.append(label);
      const place = element('div', 'finding-table');
      details.append(tools, place);
      table = new VirtualTable(place, {
        label: 'the ' + group.kind + ' findings',
        count: group.count,
        emptyText: 'No finding holds that text.',
        columns: [
          { title: 'finding', width: 'minmax(0, 1fr)', titleText: true, text: (i) => findingSentence(group, i) },
          {
            title: 'rows',
            width: '14em',
            links: (i) => {
              const { entryRows, extentRows } = findingRows(group, i);
              return rowLinks(entryRows, extentRows);
            },
          },
        ],
      });
      filter.addEventListener('input', () => {
        const text = filter.value;
        table.setKeep(text === '' ? null : (i) => findingSentence(group, i).includes(text));
        count.textContent = text === '' ? plural(group.count, 'finding', 'findings') : number(table.length()) + ' of ' + plural(group.count, 'finding', 'findings');
        details.dataset.shown = String(table.length());
      });
    };
    details.addEventListener('toggle', () => {
      if (!details.open) return;
      open();
      table.render();
    });
    if (group.count <= FoldedFindings) details.open = true;
  }

  let findingGroups = [];
  let planRows = [];

  function setUpFindings(columns) {
    findingGroups = columns.groups;
    byId('data-scope').textContent = (data.dataChecks.applies ? 'Data checked: ' : 'Data not checked: ') + data.dataChecks.reason + '.';
    const host = byId('findings');
    if (columns.groups.length === 0) host.append(element('p', 'vt-empty', 'Nothing: the index is sound.'));
    for (const group of columns.groups) setUpFindingGroup(host, group);
  }

  function setUpPlan() {
    const lines = byId('plan-lines');
    const add = (label, value) => lines.append(element('dt', '', label), element('dd', '', value));
    if (plan.refused) {
      add('save', 'refused, writing nothing: ' + plan.refusal);
      return;
    }
    const area = (bytes) => plural(bytes, 'byte', 'bytes') + (blockSize === 0 ? '' : ' (' + describeBlocks(0, blocksOf(bytes)) + ')');
    add('estimate', plural(plan.estimateBytes, 'byte', 'bytes') + ': the index as a save counts it, in whole blocks');
    add('index area', plan.areaGrows ? 'grows from ' + area(plan.areaBytesBefore) + ' to ' + area(plan.areaBytesAfter) : 'stays ' + area(plan.areaBytesBefore));
    const rows = (before, after, removed, shortened) =>
      number(before) + ' \u2192 ' + number(after) + ': ' + number(removed) + ' removed, ' + number(shortened) + ' shortened';
    add('entries', rows(counts.entries, plan.entryCountAfter, plan.entriesRemoved, plan.entriesShortened));
    add('extents', rows(counts.extents, plan.extentCountAfter, plan.extentsRemoved, plan.extentsShortened));
    let usage = plan.usagePercentBefore + '% recorded';
    if (plan.usagePercentNow !== null) usage += ' (the entries take ' + plan.usagePercentNow + '% now)';
    add('usage', usage + ' \u2192 ' + plan.usagePercentAfter + '%');
    add('save count', header.saveCount + ' \u2192 ' + plan.saveCountAfter);
  }

  // The rows that the save removes or shortens, once the rows are read.
  function setUpPlanRows(changes, cuts) {
    if (plan.refused) return;
    new VirtualTable(byId('plan-entries'), {
      label: 'the entries a save removes or shortens',
      count: changes.row.length,
      emptyText: 'No entry changes.',
      columns: [
        { title: 'entry', width: '7em', links: (i) => rowLinks([changes.row[i]], []) },
        { title: 'change', width: '7em', text: (i) => (changes.shortened[i] ? 'shortened' : 'removed'), key: (i) => changes.shortened[i] },
        {
          title: 'before',
          width: '15em',
          text: (i) => describeBlocks(entries.first[changes.row[i]], entries.blocks[changes.row[i]]),
          key: (i) => entries.first[changes.row[i]],
        },
        {
          title: 'after',
          width: '15em',
          text: (i) => (changes.shortened[i] ? describeBlocks(changes.firstBlockAfter[i], blocksOf(changes.byteLengthAfter[i])) : '-'),
        },
        { title: 'name', width: 'minmax(0, 1fr)', className: 'name', titleText: true, text: (i) => shownName(changes.row[i]) },
      ],
    });
    new VirtualTable(byId('plan-extents'), {
      label: 'the extents a save removes or shortens',
      count: cuts.row.length,
      emptyText: 'No extent changes.',
      columns: [
        { title: 'extent', width: '7em', links: (i) => rowLinks([], [cuts.row[i]]) },
        { title: 'change', width: '7em', text: (i) => (cuts.shortened[i] ? 'shortened' : 'removed'), key: (i) => cuts.shortened[i] },
        {
          title: 'before',
          width: '15em',
          text: (i) => describeBlocks(extents.first[cuts.row[i]], extents.blocks[cuts.row[i]]),
          key: (i) => extents.first[cuts.row[i]],
        },
        { title: 'after', width: 'minmax(0, 1fr)', text: (i) => (cuts.shortened[i] ? describeBlocks(cuts.firstBlockAfter[i], cuts.blockCountAfter[i]) : '-') },
      ],
    });
  }

  // ---- The header's bytes -----------------------------------------------------------------------------

  function setUpHeader() {
    const bytes = data.headerBytes;
    const spans = data.headerSpans;
    const grid = byId('header-hex');
    const fields = byId('header-fields').tBodies[0];
    const byteCells = [];
    const spanRows = [];
    const spanOfByte = new Int32Array(132);
    spans.forEach(([offset, width], index) => spanOfByte.fill(index, offset, offset + width));

    const light = (index, on) => {
      const [offset, width] = spans[index];
      for (let at = offset; at < offset + width; at++) byteCells[at].classList.toggle('lit', on);
      spanRows[index].classList.toggle('lit', on);
    };

    for (let at = 0; at < 132; at++) {
      if (at % 16 === 0) grid.append(element('span', 'offset', String(at)));
      const span = spans[spanOfByte[at]];
      const kind = span[2] !== '' ? 'named' : span[4] ? 'tables' : 'unknown';
      const cell = element('span', 'hb ' + kind, bytes.substr(2 * at, 2));
      cell.dataset.span = String(spanOfByte[at]);
      cell.addEventListener('mouseenter', () => light(spanOfByte[at], true));
      cell.addEventListener('mouseleave', () => light(spanOfByte[at], false));
      grid.append(cell);
      byteCells.push(cell);
    }
    spans.forEach(([offset, width, field, value, tableBytes], index) => {
      const row = element('tr');
      let shown;
      if (field === '') {
        shown = bytes.substr(2 * offset, 2 * width).replace(/(..)(?!$)/g, '$1 ');
      } else {
        shown = String(value);
        if (field === 'version') shown += ' (' + hex(value) + ')';
        if (field === 'flags') shown += ' (' + hex(value, 8) + ')';
      }
      const name = field !== '' ? field : tableBytes ? '(the tables\u2019 first bytes)' : 'unknown bytes';
      row.append(element('td', 'number', String(offset)), element('td', 'number', String(width)), element('td', field === '' ? 'mark' : '', name), element('td', 'mono', shown));
      row.dataset.span = String(index);
      row.addEventListener('mouseenter', () => light(index, true));
      row.addEventListener('mouseleave', () => light(index, false));
      fields.append(row);
      spanRows.push(row);
    });
    if (header.shortHeader) {
      const note = element('td', '', 'A short header ends at byte 63: bytes 64-131 are the tables\u2019 first bytes, which a save would write back as header bytes.');
      note.colSpan = 4;
      const noteRow = element('tr');
      noteRow.append(note);
      fields.append(noteRow);
    }

    const parts = byId('table-spans').tBodies[0];
    for (const [part, offset, length, rows] of data.tableSpans) {
      const row = element('tr');
      row.append(element('td', '', part), element('td', 'number', number(offset)), element('td', 'number', number(length)), element('td', 'number', number(rows)));
      parts.append(row);
    }
    let end = 'The index ends at byte ' + number(figures.indexBytes);
    if (data.fileBytes !== null) end += '; the file holds ' + plural(data.fileBytes, 'byte', 'bytes');
    if (!header.knownVersion) end += '. The tables were not read: the version is unknown';
    byId('index-end').textContent = end + '.';
  }

  // Every row, once the browser has read the whole page, a piece at a time: the tables grow as the rows
  // arrive, sorted and filtered as they are; the map, the findings, the plan's rows and the folders follow
  // once all have.
  const RowsPerPiece = 50000;
  function takeAllRows() {
    const text = byId('zentrel-rows').textContent;
    const rows = new RowsText(text);
    const entryRows = rows.object('entries');
    const extentRows = rows.object('extents');
    const cursors = {
      first: entryRows.numbers('firstBlock'),
      length: entryRows.numbers('byteLength'),
      name: entryRows.strings('name'),
      extentFirst: extentRows.numbers('firstBlock'),
      extentBlocks: extentRows.numbers('blockCount'),
    };
    entries.first = new Float64Array(counts.entries);
    entries.length = new Float64Array(counts.entries);
    entries.blocks = new Float64Array(counts.entries);
    entries.names = [];
    entries.count = 0;
    entries.unterminated = new Set(entryRows.numbers('unterminated').take(Infinity));
    extents.first = new Float64Array(counts.extents);
    extents.blocks = new Float64Array(counts.extents);
    extents.count = 0;
    arriving = true;
    entryTable.locked = extentTable.locked = false;
    // A sort or a filter over what has arrived is worked out again as the rows double, and at the end.
    let shownAt = 0;
    const piece = () => {
      const first = cursors.first.take(RowsPerPiece);
      const at = entries.count;
      entries.first.set(first, at);
      entries.length.set(cursors.length.take(RowsPerPiece), at);
      for (const name of cursors.name.take(RowsPerPiece)) entries.names.push(name);
      if (blockSize !== 0) {
        for (let i = at; i < at + first.length; i++) entries.blocks[i] = Math.ceil(entries.length[i] / blockSize);
      }
      entries.count += first.length;
      const extentFirst = cursors.extentFirst.take(RowsPerPiece);
      extents.first.set(extentFirst, extents.count);
      extents.blocks.set(cursors.extentBlocks.take(RowsPerPiece), extents.count);
      extents.count += extentFirst.length;
      const more = !cursors.first.done || !cursors.extentFirst.done;
      if (more && entries.count + extents.count < 2 * shownAt) return true;
      shownAt = entries.count + extents.count;
      showArrived();
      return more;
    };
    // The first piece at once, in place of the first rows that the overview held.
    if (piece()) inPieces(piece, () => allRowsRead(rows));
    else allRowsRead(rows);
  }

  // The tables as far as the rows have arrived: in their sort order, filtered.
  function showArrived() {
    entryTable.grow(entries.count);
    extentTable.grow(extents.count);
    if (nameTest === null && byId('name-pattern').value !== '') byId('name-pattern').dispatchEvent(new Event('input'));
    updateCounts();
  }

  function allRowsRead(rows) {
    const rest = rows.rest('sharedBlocks');
    performance.mark('zentrel-rows-parsed');
    shared = ranges(rest.sharedBlocks);
    trims = ranges(rest.trimmedBlocks);
    loaded = true;
    arriving = false;
    showArrived();
    drawMap();
    setUpFindings(rest.findings);
    setUpPlanRows(rest.planEntries, rest.planExtents);
    planRows = rest.planEntries.row;
    // What the filter needs to know of every name, worked out while nobody is typing yet.
    setTimeout(() => hasSurrogate(0), 0);
    requestAnimationFrame(() =>
      setTimeout(() => {
        performance.mark('zentrel-ready');
        document.documentElement.dataset.ready = 'yes';
        // The folders are worked out from every name once the rest of the page answers.
        setTimeout(() => {
          setUpTree();
          performance.mark('zentrel-folders');
          document.documentElement.dataset.folders = 'yes';
        }, 0);
      }, 0),
    );
  }

  drawSummary();
  setUpMap();
  setUpTables();
  // The first rows, which the overview holds, have arrived already: the tables sort and filter them, and
  // the map's cells select them, while the browser still reads the rest of the page.
  arriving = true;
  showArrived();
  setUpPlan();
  setUpHeader();
  // Once the map and the first rows are on the screen.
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
