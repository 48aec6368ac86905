// What both pages of zentrel-inspect draw with, the page of one cache (--html) and the page of a
// comparison (--diff --html): elements made with their text as text, the words for numbers and blocks,
// the name patterns of zentrel-unpack, and tables that draw only the rows in view. Each page's script
// follows this one in the same element and takes what it uses from PageParts.
'use strict';
const PageParts = (function () {
  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function plural(count, one, several) {
    return count.toLocaleString('en-US') + ' ' + (count === 1 ? one : several);
  }

  const number = (value) => value.toLocaleString('en-US');

  // "block 7", "blocks 7-9", "no blocks, at block 7", as the text report says it.
  function describeBlocks(first, count) {
    if (count === 0) return 'no blocks, at block ' + first;
    if (count === 1) return 'block ' + first;
    return 'blocks ' + first + '-' + (first + count - 1);
  }

  function hex(value, digits) {
    return '0x' + value.toString(16).toUpperCase().padStart(digits || 0, '0');
  }


  // A name's own units from the form the text report shows it in (without its quotes): its escapes undone.
  function unitsOfShownName(shown) {
    if (shown.indexOf('\\') < 0) return shown;
    return shown.replace(/\\(?:x([0-9A-F]{2})|u([0-9A-F]{4})|(0)|([\\"]))/g, (all, x, u, nul, c) => {
      if (x) return String.fromCharCode(parseInt(x, 16));
      if (u) return String.fromCharCode(parseInt(u, 16));
      if (nul) return '\0';
      return c;
    });
  }

  // ---- Name patterns, as zentrel-unpack matches them ----------------------------------------------------
  // '*' any run of characters ('/' included), '?' one character, "[...]" one of a set ("[!...]" or "[^...]"
  // for one outside it, a ']' first standing for itself, a '[' without its ']' standing for itself),
  // anything else itself, case counting; characters are code points. "#N" selects entry N.
  //
  // Every element but '*' takes exactly one character, so a pattern is runs of elements between stars: the
  // first run must match at the start, the last at the end, and each run between them where it first fits
  // after the one before, which is what the backtracking matcher of zentrel-unpack finds as well, in time
  // linear in the name.

  const Star = 42;
  const Question = 63;
  const Open = 91;
  const Close = 93;

  // The pattern as runs of elements, split at its stars: each element a code point, Question for '?', or
  // a set {negated, items: [low, high, ...]}.
  function parsePattern(text) {
    const points = Array.from(text, (c) => c.codePointAt(0));
    const runs = [[]];
    for (let at = 0; at < points.length; at++) {
      const point = points[at];
      if (point === Star) {
        runs.push([]);
        continue;
      }
      if (point === Open) {
        let i = at + 1;
        const negated = i < points.length && (points[i] === 33 || points[i] === 94);
        if (negated) i++;
        const setStart = i;
        const items = [];
        for (; i < points.length && (points[i] !== Close || i === setStart); i++) {
          if (i + 2 < points.length && points[i + 1] === 45 && points[i + 2] !== Close) {
            items.push(points[i], points[i + 2]);
            i += 2;
          } else {
            items.push(points[i], points[i]);
          }
        }
        if (i < points.length) {
          runs[runs.length - 1].push({ negated, items });
          at = i;
          continue;
        }
        // No closing ']': the '[' is an ordinary character.
      }
      runs[runs.length - 1].push(point);
    }
    return runs;
  }

  function elementMatches(element, c) {
    if (typeof element === 'number') return element === Question || element === c;
    let inSet = false;
    for (let i = 0; i < element.items.length && !inSet; i += 2) inSet = c >= element.items[i] && c <= element.items[i + 1];
    return inSet !== element.negated;
  }

  // Whether `run` matches the characters of `name` from `at` on: its units, when `units` (no surrogate
  // stands among them, so that each unit is a character), or else its code points (an array).
  function runMatchesAt(run, name, units, at) {
    for (let k = 0; k < run.length; k++) {
      if (!elementMatches(run[k], units ? name.charCodeAt(at + k) : name[at + k])) return false;
    }
    return true;
  }

  function matchesRuns(runs, name, units) {
    const head = runs[0];
    if (runs.length === 1) return name.length === head.length && runMatchesAt(head, name, units, 0);
    const tail = runs[runs.length - 1];
    if (name.length < head.length + tail.length) return false;
    if (!runMatchesAt(head, name, units, 0) || !runMatchesAt(tail, name, units, name.length - tail.length)) return false;
    let at = head.length;
    const end = name.length - tail.length;
    for (let r = 1; r < runs.length - 1; r++) {
      const run = runs[r];
      // A run that starts with a character of its own is looked for by that character first.
      const lead = units && typeof run[0] === 'number' && run[0] !== Question ? String.fromCharCode(run[0]) : null;
      for (;;) {
        if (lead !== null) at = name.indexOf(lead, at);
        if (at < 0 || at + run.length > end) return false;
        if (runMatchesAt(run, name, units, at)) break;
        at++;
      }
      at += run.length;
    }
    return true;
  }

  // A test for the names of one pattern, `test(units, row)`; `hasSurrogate(row)` tells whether a row's name
  // holds a surrogate. A pattern with no '?' or '[' (nor a surrogate, which a string search could find
  // inside a pair) is literal text between stars, found with the string searches.
  function compilePattern(text, hasSurrogate) {
    if (/^#[0-9]+$/.test(text)) return { row: Number(text.slice(1)) };
    if (!/[?[\uD800-\uDFFF]/.test(text)) {
      const parts = text.split('*');
      if (parts.length === 1) return { test: (name) => name === text };
      const head = parts[0];
      const tail = parts[parts.length - 1];
      const middle = parts.slice(1, -1).filter((part) => part !== '');
      const least = head.length + tail.length;
      return {
        test: (name) => {
          if (name.length < least || !name.startsWith(head) || !name.endsWith(tail)) return false;
          let at = head.length;
          const end = name.length - tail.length;
          for (const part of middle) {
            const found = name.indexOf(part, at);
            if (found < 0 || found + part.length > end) return false;
            at = found + part.length;
          }
          return true;
        },
      };
    }
    const runs = parsePattern(text);
    return {
      test: (name, row) => (hasSurrogate(row) ? matchesRuns(runs, Array.from(name, (c) => c.codePointAt(0)), false) : matchesRuns(runs, name, true)),
    };
  }

  // ---- Tables that draw only the rows in view ---------------------------------------------------------

  const RowHeight = 22;
  const ViewRows = 16;
  // Browsers cap an element's height; beyond this the scroll position is scaled onto the rows.
  const MaxScrollPixels = 8000000;

  class VirtualTable {
    // columns: {title, width, number, text(row), key(row) for sorting (number or string), links(row)}
    constructor(host, options) {
      this.columns = options.columns;
      this.count = options.count;
      this.rowClass = options.rowClass || (() => '');
      this.onRowClick = options.onRowClick;
      this.order = null; // every row in sort order; null for the table's own order
      this.keep = null; // the rows to show, or null for all
      this.view = null;
      this.sortColumn = -1;
      this.sortDescending = false;
      this.rows = [];
      const template = this.columns.map((column) => column.width).join(' ');

      this.root = element('div', 'vt');
      const head = element('div', 'vt-head');
      head.style.gridTemplateColumns = template;
      this.headButtons = this.columns.map((column, index) => {
        if (!column.key) {
          head.append(element('span', '', column.title));
          return null;
        }
        const button = element('button', '', column.title);
        button.type = 'button';
        button.addEventListener('click', () => this.sortBy(index));
        head.append(button);
        return button;
      });
      this.body = element('div', 'vt-body');
      // Reachable from the keyboard, whose arrows and page keys then scroll the rows.
      this.body.tabIndex = 0;
      this.body.setAttribute('role', 'region');
      this.body.setAttribute('aria-label', options.label);
      this.spacer = element('div', 'vt-spacer');
      this.layer = element('div', 'vt-rows');
      this.body.append(this.spacer, this.layer);
      this.empty = element('div', 'vt-empty', options.emptyText || 'none');
      this.root.append(head, this.body, this.empty);
      host.append(this.root);
      this.template = template;
      this.body.addEventListener('scroll', () => this.schedule());
      this.layer.addEventListener('click', (event) => {
        const row = event.target.closest('.vt-row');
        if (row && this.onRowClick && !event.target.closest('button')) this.onRowClick(Number(row.dataset.row), event);
      });
      this.refreshView();
    }

    length() {
      return this.view ? this.view.length : this.count;
    }

    rowAt(position) {
      return this.view ? this.view[position] : position;
    }

    // The rows in view: the order, less those that `keep` leaves out.
    refreshView() {
      if (!this.keep && !this.order) {
        this.view = null;
      } else {
        const kept = new Uint32Array(this.count);
        let n = 0;
        for (let position = 0; position < this.count; position++) {
          const row = this.order ? this.order[position] : position;
          if (!this.keep || this.keep(row)) kept[n++] = row;
        }
        this.view = kept.subarray(0, n);
      }
      this.render();
    }

    // The table of the first `count` rows, as more of them arrive: in its sort order, filtered.
    grow(count) {
      this.count = count;
      if (this.sortColumn >= 0) {
        this.order = sortedRows(count, this.columns[this.sortColumn].key);
        if (this.sortDescending) this.order.reverse();
      }
      this.refreshView();
    }

    setKeep(keep) {
      this.keep = keep;
      this.refreshView();
    }

    sortBy(index) {
      if (this.locked) return;
      const column = this.columns[index];
      this.sortDescending = this.sortColumn === index ? !this.sortDescending : false;
      this.sortColumn = index;
      this.order = sortedRows(this.count, column.key);
      if (this.sortDescending) this.order.reverse();
      this.headButtons.forEach((button, i) => {
        if (button) button.setAttribute('aria-sort', i === index ? (this.sortDescending ? 'descending' : 'ascending') : 'none');
      });
      this.body.scrollTop = 0;
      this.refreshView();
    }

    schedule() {
      if (this.pending) return;
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        this.render();
      });
    }

    geometry() {
      const total = this.length() * RowHeight;
      const scrollable = Math.min(total, MaxScrollPixels);
      const viewHeight = Math.min(ViewRows * RowHeight, Math.max(total, RowHeight));
      return { total, scrollable, viewHeight };
    }

    // Brings the row at `position` of the view into view.
    scrollToPosition(position) {
      const { total, scrollable, viewHeight } = this.geometry();
      const wanted = Math.max(0, position * RowHeight - 2 * RowHeight);
      const virtualRange = Math.max(1, total - viewHeight);
      this.body.scrollTop = (Math.min(wanted, virtualRange) / virtualRange) * Math.max(0, scrollable - viewHeight);
      this.render();
    }

    scrollToRow(row) {
      for (let position = 0; position < this.length(); position++) {
        if (this.rowAt(position) === row) {
          this.scrollToPosition(position);
          return;
        }
      }
    }

    render() {
      const count = this.length();
      const { total, scrollable, viewHeight } = this.geometry();
      this.body.style.height = viewHeight + 'px';
      this.body.hidden = count === 0;
      this.empty.hidden = count !== 0;
      this.spacer.style.height = scrollable + 'px';
      const top = this.body.scrollTop;
      const maxTop = Math.max(0, scrollable - viewHeight);
      const virtualTop = maxTop > 0 ? (top / maxTop) * Math.max(0, total - viewHeight) : 0;
      const first = Math.floor(virtualTop / RowHeight);
      this.layer.style.transform = 'translateY(' + (top - (virtualTop - first * RowHeight)) + 'px)';
      const shown = Math.min(ViewRows + 1, Math.max(0, count - first));
      while (this.rows.length < shown) this.rows.push(this.makeRow());
      for (let k = 0; k < this.rows.length; k++) {
        const rowElement = this.rows[k];
        if (k >= shown) {
          rowElement.hidden = true;
          continue;
        }
        rowElement.hidden = false;
        this.fill(rowElement, this.rowAt(first + k));
      }
    }

    makeRow() {
      const rowElement = element('div', 'vt-row');
      rowElement.style.gridTemplateColumns = this.template;
      for (const column of this.columns) {
        rowElement.append(element('div', 'vt-cell' + (column.number ? ' number' : '') + (column.className ? ' ' + column.className : '')));
      }
      this.layer.append(rowElement);
      return rowElement;
    }

    fill(rowElement, row) {
      rowElement.dataset.row = String(row);
      rowElement.className = 'vt-row ' + this.rowClass(row);
      this.columns.forEach((column, index) => {
        const cell = rowElement.children[index];
        if (column.links) {
          cell.replaceChildren();
          for (const link of column.links(row)) {
            const button = element('button', 'link', link.text);
            button.type = 'button';
            button.addEventListener('click', link.action);
            cell.append(button);
          }
        } else {
          const text = column.text(row);
          cell.textContent = text;
          cell.title = column.titleText ? text : '';
        }
      });
    }
  }

  // Every row, ordered by `key` and then by row; numbers go through one typed sort of packed keys.
  function sortedRows(count, key) {
    const order = new Uint32Array(count);
    if (count === 0) return order;
    const numeric = typeof key(0) === 'number';
    const RowBits = 2 ** 21;
    if (numeric && count <= RowBits) {
      const packed = new Float64Array(count);
      for (let row = 0; row < count; row++) packed[row] = key(row) * RowBits + row;
      if (packed.every((value) => Number.isSafeInteger(value))) {
        packed.sort();
        for (let i = 0; i < count; i++) order[i] = packed[i] % RowBits;
        return order;
      }
    }
    const keys = new Array(count);
    for (let row = 0; row < count; row++) {
      order[row] = row;
      keys[row] = key(row);
    }
    order.sort((a, b) => (keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : a - b));
    return order;
  }


  // ---- Rows read in pieces ------------------------------------------------------------------------------
  // A page's rows are one JSON text of columns, too long to parse in one go without the page standing still
  // for seconds. A column is read a piece of rows at a time instead, each piece cut where an item ends and
  // parsed on its own, so that the page can answer between pieces. The text is the program's own JSON: a
  // key is found by '"key":' with its quotes, which no string value can hold unescaped.

  // The reader of one column: an array of numbers, or of strings (and nulls), from `at`, just inside its '['.
  class ColumnCursor {
    constructor(text, at, strings) {
      this.text = text;
      this.at = at;
      this.strings = strings;
      this.end = strings ? -1 : text.indexOf(']', at); // an array of numbers ends at its first ']'
      this.done = text.charCodeAt(at) === 93;
    }

    // Where the string item that starts at `at` (its opening quote) ends: just after its closing quote.
    static stringEnd(text, at) {
      let quote = at;
      for (;;) {
        quote = text.indexOf('"', quote + 1);
        let backslashes = 0;
        while (text.charCodeAt(quote - 1 - backslashes) === 92) backslashes++;
        if (backslashes % 2 === 0) return quote + 1;
      }
    }

    // The next `count` items or fewer, as an array; `done` once the last is taken.
    take(count) {
      if (this.done) return [];
      const text = this.text;
      let cut = this.at;
      let taken = 0;
      if (this.strings) {
        while (taken < count) {
          cut = text.charCodeAt(cut) === 110 ? cut + 4 : ColumnCursor.stringEnd(text, cut); // null, or a string
          taken++;
          if (text.charCodeAt(cut) === 93) break;
          cut++; // past the comma
        }
      } else {
        while (taken < count) {
          const comma = text.indexOf(',', cut);
          taken++;
          if (comma < 0 || comma > this.end) {
            cut = this.end;
            break;
          }
          cut = comma + 1;
        }
      }
      const last = text.charCodeAt(cut) === 93;
      const items = JSON.parse('[' + text.slice(this.at, last ? cut : cut - 1) + ']');
      this.at = cut;
      this.done = last;
      return items;
    }
  }

  // The columns of a JSON object of rows: `object(key)` the members of one of its objects, `numbers(key)` and
  // `strings(key)` a cursor over an array of the object at hand; `rest(key)` the members from `key` on as
  // one parsed object.
  class RowsText {
    constructor(text, from = 0) {
      this.text = text;
      this.from = from;
    }

    find(key, opening) {
      const at = this.text.indexOf('"' + key + '":' + opening, this.from);
      if (at < 0) throw new Error('the page\'s rows hold no ' + key);
      return at + key.length + 3 + opening.length;
    }

    object(key) {
      return new RowsText(this.text, this.find(key, '{'));
    }

    numbers(key) {
      return new ColumnCursor(this.text, this.find(key, '['), false);
    }

    strings(key) {
      return new ColumnCursor(this.text, this.find(key, '['), true);
    }

    rest(key) {
      return JSON.parse('{' + this.text.slice(this.find(key, '') - key.length - 3));
    }
  }

  // Runs `step` once a frame has had its chance, until it returns false: what a page reads in pieces.
  function inPieces(step, done) {
    const next = () => {
      if (step()) setTimeout(next, 0);
      else done();
    };
    setTimeout(next, 0);
  }

  return { element, plural, number, describeBlocks, hex, unitsOfShownName, compilePattern, VirtualTable, sortedRows, RowsText, inPieces };
})();
