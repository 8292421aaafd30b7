// The page of vrix_host serve. It draws each panel from its layout (every control at its
// geometry), keeps it live from the server's event stream, and sends the operator's actions
// (and the alarm states the facility sets from outside).
// The server is the one source of the state: an action changes the page only through the
// update that comes back on the stream, so every open page shows the same.
'use strict';

const page = {
  seq: -1,              // the last update applied
  panels: new Map(),    // panel id -> {data, element, controls: Map id -> {data, element}}
  routers: [],          // as the state document gives them
  router: null,         // the router shown
  clock: null,          // with the page's time when it came, to run the display on
  keys: new Map(),      // shortcut letter -> {panel, id}
  choices: null,        // the open list of a menu's entries or an alarm's states: {box, anchor}
  traceShown: 0,
};
const traceLimit = 5000;

const $ = (id) => document.getElementById(id);

// ---- talking to the server -------------------------------------------------------------------

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.classList.add('shown');
  clearTimeout(showMessage.timer);
  showMessage.timer = setTimeout(() => box.classList.remove('shown'), 4000);
}

async function post(path, body) {
  try {
    const response = await fetch(path, {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify(body || {}),
    });
    if (!response.ok) {
      const answer = await response.json().catch(() => ({error: response.statusText}));
      showMessage(answer.error || ('HTTP ' + response.status));
    }
  } catch (error) {
    showMessage('the server cannot be reached: ' + error.message);
  }
}

function connect() {
  const events = new EventSource('/api/events');
  events.addEventListener('open', () => setConnection(true));
  events.addEventListener('error', () => setConnection(false));
  events.addEventListener('state', (e) => applyState(JSON.parse(e.data)));
  events.addEventListener('update', (e) => applyUpdate(JSON.parse(e.data)));
  // Too far behind: start afresh from the whole state.
  events.addEventListener('resync', () => {
    events.close();
    setTimeout(connect, 100);
  });
}

function setConnection(up) {
  const c = $('connection');
  c.textContent = up ? 'live' : 'disconnected: the session may have ended';
  c.className = up ? 'up' : 'down';
}

// ---- the state -------------------------------------------------------------------------------

function applyState(state) {
  closeChoices();
  page.seq = state.seq;
  $('panels').replaceChildren();
  page.panels.clear();
  page.keys.clear();
  for (const p of state.panels) addPanel(p);
  page.routers = state.routers;
  buildRouterChoice();
  setClock(state.clock);
  setLedger(state.ledger);
  setRecording(state.recording);
  $('trace-lines').replaceChildren();
  page.traceShown = 0;
  addTrace(state.trace);
}

function applyUpdate(u) {
  if (u.seq <= page.seq) return;
  page.seq = u.seq;
  for (const p of u.panels || []) addPanel(p);
  for (const s of u.shown || []) {
    const p = page.panels.get(s.panel);
    if (p) {
      p.data.shown = s.shown;
      p.element.classList.toggle('hidden-panel', !s.shown);
      for (const c of p.controls.values()) render(p, c);
    }
  }
  for (const change of u.controls || []) {
    const p = page.panels.get(change.panel);
    const c = p && p.controls.get(change.id);
    if (!c) continue;
    Object.assign(c.data, change);
    render(p, c);
  }
  for (const x of u.crosspoints || []) setCrosspoint(x.router, x.destination, x.source);
  if (u.clock) setClock(u.clock);
  if (u.ledger) setLedger(u.ledger);
  if (u.recording) setRecording(u.recording);
  if (u.trace) addTrace(u.trace);
}

// ---- the panel -------------------------------------------------------------------------------

function addPanel(data) {
  const old = page.panels.get(data.id);
  if (old) {
    old.wrapper.remove();
    for (const [key, owner] of [...page.keys]) if (owner.panel === data.id) page.keys.delete(key);
  }
  const wrapper = document.createElement('div');
  const title = document.createElement('h2');
  title.className = 'panel-title';
  title.textContent = (data.title || 'Panel ' + data.id) + ' (panel ' + data.id + ', ' + data.file + ')';
  const element = document.createElement('div');
  element.className = 'panel';
  element.dataset.panel = data.id;
  element.classList.toggle('hidden-panel', !data.shown);
  wrapper.append(title, element);
  $('panels').append(wrapper);
  if (page.panels.size === 0) {
    $('title').textContent = data.title || 'Panel ' + data.id;
    document.title = (data.title || 'Panel') + ' - vrix_host serve';
  }

  const panel = {data, element, wrapper, controls: new Map()};
  page.panels.set(data.id, panel);
  let width = 0;
  let height = 0;
  for (const c of data.controls) {
    const control = {data: c, element: makeControl(panel, c)};
    panel.controls.set(c.id, control);
    if (c.geometry) {
      const [x, y, w, h] = c.geometry;
      Object.assign(control.element.style, {left: x + 'px', top: y + 'px', width: w + 'px', height: h + 'px'});
      width = Math.max(width, x + w);
      height = Math.max(height, y + h);
    } else {
      control.element.classList.add('unplaced');
    }
    element.append(control.element);
    render(panel, control);
  }
  element.style.width = (width + 10) + 'px';
  element.style.minHeight = (height + 10) + 'px';
}

function makeControl(panel, c) {
  let element;
  if (c.type === 'list') {
    element = document.createElement('div');
    element.setAttribute('role', 'listbox');
    element.tabIndex = 0;
    element.addEventListener('click', (e) => {
      const row = e.target.closest('.row');
      if (row) pickRow(panel, c, Number(row.dataset.row));
    });
    element.addEventListener('keydown', (e) => listKey(panel, c, e));
    c.rows.forEach((text, i) => {
      const row = document.createElement('div');
      row.className = 'row';
      row.setAttribute('role', 'option');
      row.dataset.row = String(i + 1);
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = String(i + 1);
      row.append(number, document.createTextNode(text));
      element.append(row);
    });
  } else if (c.type === 'button' || c.type === 'toggle' || c.type === 'menu') {
    element = document.createElement('button');
    element.type = 'button';
    // A click (or Enter or Space on the focused button, which the browser turns into a click)
    // is the one way a button fires; the shortcut letters below never use those keys. A menu's
    // click opens its entries.
    element.addEventListener('click', () => operate(panel, c));
    if (c.type === 'menu') element.setAttribute('aria-haspopup', 'menu');
    const key = shortcutFor(c.text || c.id);
    if (key) {
      page.keys.set(key, {panel: panel.data.id, id: c.id});
      element.dataset.key = key;
      element.title = 'Key ' + key;
    }
  } else if (c.type === 'alarm') {
    // The facility sets an alarm's state from outside the panel, whether or not the control is
    // enabled: a click opens the states to choose from.
    element = document.createElement('button');
    element.type = 'button';
    element.setAttribute('aria-haspopup', 'menu');
    element.addEventListener('click', () => openAlarmStates(panel, c));
  } else {
    element = document.createElement('div');
  }
  element.classList.add('control', c.type);
  element.dataset.control = c.id;
  return element;
}

// The first letter of the text that no other control has taken.
function shortcutFor(text) {
  for (const ch of text.toUpperCase()) {
    if (ch >= 'A' && ch <= 'Z' && !page.keys.has(ch)) return ch;
  }
  return null;
}

function usable(panel, c) {
  return panel.data.shown && c.enabled;
}

function render(panel, control) {
  const c = control.data;
  const e = control.element;
  const sheet = c.statesheet ? panel.data.statesheets[c.statesheet] : null;
  e.style.background = sheet && sheet.face ? sheet.face : '';
  e.style.color = sheet && sheet.text ? sheet.text : '';
  if (c.statesheet) e.dataset.statesheet = c.statesheet; else delete e.dataset.statesheet;
  if (sheet && sheet.look) e.title = sheet.look + (e.dataset.key ? ' (key ' + e.dataset.key + ')' : '');
  const enabled = usable(panel, c);
  if (c.type === 'list') {
    e.classList.toggle('disabled', !enabled);
    e.setAttribute('aria-disabled', String(!enabled));
    for (const row of e.children) {
      const selected = Number(row.dataset.row) === c.select;
      row.setAttribute('aria-selected', String(selected));
      if (selected) row.scrollIntoView({block: 'nearest'});
    }
    return;
  }
  if (c.type === 'button' || c.type === 'toggle' || c.type === 'menu') e.disabled = !enabled;
  if (c.type === 'alarm') {
    e.classList.toggle('disabled', !enabled);
    e.dataset.value = String(c.value);
    e.dataset.look = alarmLook(c.value);
    e.dataset.alarm = c.alarm;
    e.title = 'State ' + stateName(c.value) + (c.alarm ? ', last action ' + JSON.stringify(c.alarm) : '') +
      ': click to set the state from outside the panel, as the facility does';
  }
  const content = [];
  if (c.pixmap) {
    const image = document.createElement('img');
    image.src = '/layout' + c.pixmap.split('/').map(encodeURIComponent).join('/');
    image.alt = '';
    content.push(image);
  }
  if (c.text) {
    const text = document.createElement('span');
    text.textContent = c.text;
    content.push(text);
  }
  if (c.type === 'alarm') {
    const state = document.createElement('span');
    state.className = 'alarm-state';
    state.textContent = stateName(c.value) + (c.alarm ? ' \u00b7 action ' + c.alarm : '');
    content.push(state);
  }
  e.replaceChildren(...content);
  e.dataset.text = c.text;
  if (c.pixmap) e.dataset.pixmap = c.pixmap; else delete e.dataset.pixmap;
}

// ---- operating -------------------------------------------------------------------------------

// A click on the selected row deselects it; on any other, picks it.
function pickRow(panel, c, row) {
  if (!usable(panel, c)) return;
  control(panel, c).cursor = row;
  if (row === c.select) {
    post('/api/deselect', {panel: panel.data.id, control: c.id});
  } else {
    post('/api/pick', {panel: panel.data.id, control: c.id, row});
  }
}

function control(panel, c) {
  return panel.controls.get(c.id);
}

// Arrow keys move the selection through a focused list; Escape clears it.
function listKey(panel, c, e) {
  if (e.altKey || e.ctrlKey || e.metaKey) return;
  const count = c.rows.length;
  const here = control(panel, c);
  const from = c.select > 0 ? c.select : (here.cursor || 0);
  let row = null;
  if (e.key === 'ArrowDown') row = Math.min(count, from + 1);
  else if (e.key === 'ArrowUp') row = Math.max(1, from - 1);
  else if (e.key === 'Home') row = 1;
  else if (e.key === 'End') row = count;
  else if (e.key === 'Escape') {
    e.preventDefault();
    if (usable(panel, c) && c.select > 0) post('/api/deselect', {panel: panel.data.id, control: c.id});
    return;
  } else {
    return;
  }
  e.preventDefault();
  if (e.repeat && row === from) return;
  if (count === 0 || !usable(panel, c) || row === c.select) return;
  here.cursor = row;
  post('/api/pick', {panel: panel.data.id, control: c.id, row});
}

function operate(panel, c) {
  if (!usable(panel, c)) return;
  if (c.type === 'menu') {
    openMenu(panel, c);
    return;
  }
  post('/api/press', {panel: panel.data.id, control: c.id});
}

// ---- menus and alarm states: a list of choices beside the control ----------------------------

// The stages a facility's alarms commonly use; any other state is shown by its number.
const stageNames = new Map([[0, 'quiet'], [1, 'raised'], [4, 'acknowledged']]);
const stateName = (value) => stageNames.has(value) ? value + ' ' + stageNames.get(value) : 'state ' + value;
const alarmLook = (value) => stageNames.has(value) ? stageNames.get(value) : 'other';

function openMenu(panel, c) {
  openChoices(control(panel, c).element, 'Menu ' + (c.text || c.id), c.entries.map((entry) => ({
    label: entry,
    choose: () => {
      // The menu may have been disabled since it opened: the page's state is the latest.
      if (usable(panel, c)) post('/api/choose', {panel: panel.data.id, control: c.id, entry});
    },
  })));
}

function openAlarmStates(panel, c) {
  const set = (value) => post('/api/set', {panel: panel.data.id, control: c.id, value});
  const states = [0, 1, 2, 3, 4, 5].map((value) => ({label: stateName(value), current: value === c.value,
                                                     choose: () => set(value)}));
  openChoices(control(panel, c).element, 'Set ' + (c.text || c.id) + ' from outside', states, set);
}

// A list of choices under `anchor`; `other`, if given, takes a state typed as a number.
// Arrow keys move through it, Escape and a click elsewhere close it, and a choice closes it.
function openChoices(anchor, heading, choices, other) {
  closeChoices();
  const box = document.createElement('div');
  box.id = 'choices';
  box.setAttribute('role', 'menu');
  box.setAttribute('aria-label', heading);
  const title = document.createElement('div');
  title.className = 'choices-title';
  title.textContent = heading;
  box.append(title);
  for (const choice of choices) {
    const item = document.createElement('button');
    item.type = 'button';
    item.setAttribute('role', 'menuitem');
    item.textContent = choice.label;
    item.dataset.choice = choice.label;
    if (choice.current) item.classList.add('current');
    item.addEventListener('click', () => {
      closeChoices();
      choice.choose();
    });
    box.append(item);
  }
  if (other) {
    const form = document.createElement('form');
    const number = document.createElement('input');
    number.type = 'number';
    number.step = '1';
    number.min = '-2147483648';
    number.max = '2147483647';
    number.placeholder = 'other state';
    number.setAttribute('aria-label', 'Another state');
    const apply = document.createElement('button');
    apply.type = 'submit';
    apply.textContent = 'Set';
    form.append(number, apply);
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      if (number.value === '' || !Number.isInteger(Number(number.value))) return;
      closeChoices();
      other(Number(number.value));
    });
    box.append(form);
  }
  box.addEventListener('keydown', (e) => {
    e.stopPropagation();  // no shortcut letters while choosing
    const items = [...box.querySelectorAll('[role=menuitem]')];
    const at = items.indexOf(document.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      closeChoices();
      anchor.focus();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const next = at < 0 ? 0 : (at + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length;
      items[next].focus();
    } else if (e.repeat && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();  // a key held on the control that opened the list chooses nothing
    }
  });
  document.body.append(box);
  const where = anchor.getBoundingClientRect();
  box.style.left = (window.scrollX + where.left) + 'px';
  box.style.top = (window.scrollY + where.bottom + 2) + 'px';
  page.choices = {box, anchor};
  (box.querySelector('.current') || box.querySelector('[role=menuitem]'))?.focus();
}

function closeChoices() {
  if (!page.choices) return;
  page.choices.box.remove();
  page.choices = null;
}

document.addEventListener('mousedown', (e) => {
  if (page.choices && !page.choices.box.contains(e.target) && !page.choices.anchor.contains(e.target)) closeChoices();
});

// Shortcut letters for buttons and toggles, away from text fields. A held key fires once.
document.addEventListener('keydown', (e) => {
  if (e.altKey || e.ctrlKey || e.metaKey || e.repeat) return;
  const target = e.target;
  if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement ||
      target instanceof HTMLTextAreaElement) return;
  if (e.key.length !== 1) return;
  const owner = page.keys.get(e.key.toUpperCase());
  if (!owner) return;
  const panel = page.panels.get(owner.panel);
  const c = panel && panel.controls.get(owner.id);
  if (!c) return;
  e.preventDefault();
  operate(panel, c.data);
});

// ---- the routers -----------------------------------------------------------------------------

function buildRouterChoice() {
  // A facility without routers (alarm points only, say) has nothing to route.
  const none = page.routers.length === 0;
  $('routers-none').hidden = !none;
  for (const id of ['router-choice-label', 'route-form', 'router-scroll']) $(id).hidden = none;
  const choice = $('router-choice');
  const shown = page.router ? page.router.number : null;
  choice.replaceChildren(...page.routers.map((r) => new Option(r.name + ' (' + r.number + ')', String(r.number))));
  const again = page.routers.find((r) => r.number === shown) || page.routers[0] || null;
  if (again) choice.value = String(again.number);
  showRouter(again);
}

function showRouter(router) {
  page.router = router;
  const body = $('router-table').tBodies[0];
  body.replaceChildren();
  const sources = $('route-source');
  const destinations = $('route-destination');
  sources.replaceChildren();
  destinations.replaceChildren();
  if (!router) return;
  router.sources.forEach((name, i) => sources.append(new Option((i + 1) + ' ' + name, String(i + 1))));
  router.destinations.forEach((name, i) => {
    destinations.append(new Option((i + 1) + ' ' + name, String(i + 1)));
    const row = body.insertRow();
    row.dataset.destination = String(i + 1);
    row.insertCell().textContent = String(i + 1);
    row.insertCell().textContent = name;
    row.insertCell();
    showCrosspoint(router, i + 1, false);
  });
}

function sourceName(router, source) {
  return source > 0 ? router.sources[source - 1] || String(source) : '';
}

function showCrosspoint(router, destination, changed) {
  if (page.router !== router) return;
  const row = $('router-table').tBodies[0].rows[destination - 1];
  if (!row) return;
  row.cells[2].textContent = sourceName(router, router.crosspoints[destination - 1]);
  if (changed) {
    row.classList.remove('changed');
    void row.offsetWidth;  // restarts the highlight
    row.classList.add('changed');
  }
}

function setCrosspoint(number, destination, source) {
  const router = page.routers.find((r) => r.number === number);
  if (!router) return;
  router.crosspoints[destination - 1] = source;
  showCrosspoint(router, destination, true);
}

$('router-choice').addEventListener('change', (e) => {
  showRouter(page.routers.find((r) => String(r.number) === e.target.value) || null);
});
$('route-form').addEventListener('submit', (e) => {
  e.preventDefault();
  if (!page.router) return;
  post('/api/route', {
    router: page.router.number,
    source: Number($('route-source').value),
    destination: Number($('route-destination').value),
  });
});

// ---- the clock, the ledger, the recording ------------------------------------------------------

function setClock(clock) {
  page.clock = {...clock, at: performance.now()};
  $('clock-run').disabled = clock.running;
  $('clock-pause').disabled = !clock.running;
  $('clock-step').disabled = clock.running || clock.next_due_ms === null;
  $('clock-step-100').disabled = clock.running;
  $('clock-timers').textContent = clock.timers.length === 0 ? 'no timer runs'
    : clock.timers.map((t) => 'timer ' + t.id + ' every ' + t.interval_ms + ' ms').join(', ');
  showClock();
}

// While the clock runs, the display runs on with real time between updates.
function showClock() {
  const c = page.clock;
  if (!c) return;
  const now = c.running ? c.now_ms + (performance.now() - c.at) : c.now_ms;
  $('clock-now').textContent = (Math.floor(now) / 1000).toFixed(3) + ' s';
}
setInterval(showClock, 100);

$('clock-run').addEventListener('click', () => post('/api/clock/run'));
$('clock-pause').addEventListener('click', () => post('/api/clock/pause'));
$('clock-step').addEventListener('click', () => post('/api/clock/step'));
$('clock-step-100').addEventListener('click', () => post('/api/clock/step', {ms: 100}));

function setLedger(ledger) {
  const l = $('ledger');
  const breaches = ledger.breaches.length;
  l.textContent = breaches + ' breach(es), ' + ledger.warnings + ' warning(s), ' + ledger.replies_held + ' reply(ies) held';
  l.className = breaches > 0 ? 'breach' : ledger.warnings > 0 ? 'warning' : '';
  l.title = ledger.breaches.join('\n');
}

function setRecording(recording) {
  $('recorded-steps').textContent = recording.steps + ' step(s) recorded';
}

$('note-add').addEventListener('click', () => {
  const text = $('note-text').value.trim();
  if (!text) return;
  post('/api/note', {text}).then(() => { $('note-text').value = ''; });
});

// ---- the trace -------------------------------------------------------------------------------

function traceHidden(li) {
  const filter = $('trace-filter').value.toLowerCase();
  const kinds = new Set();
  for (const box of document.querySelectorAll('#trace-bar input[type=checkbox]')) {
    if (box.checked) for (const k of box.dataset.kinds.split(' ')) kinds.add(k);
  }
  return !kinds.has(li.dataset.kind) || (filter !== '' && !li.textContent.toLowerCase().includes(filter));
}

function addTrace(entries) {
  const list = $('trace-lines');
  const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 4;
  for (const entry of entries) {
    const li = document.createElement('li');
    li.className = entry.kind;
    li.dataset.kind = entry.kind;
    const time = document.createElement('span');
    time.className = 'time';
    time.textContent = (entry.time_ms / 1000).toFixed(3).padStart(9) + '  ';
    li.append(time, document.createTextNode(entry.line));
    li.classList.toggle('filtered', traceHidden(li));
    list.append(li);
  }
  while (list.children.length > traceLimit) list.firstChild.remove();
  if (atEnd) list.scrollTop = list.scrollHeight;
}

function refilter() {
  for (const li of $('trace-lines').children) li.classList.toggle('filtered', traceHidden(li));
}
$('trace-filter').addEventListener('input', refilter);
for (const box of document.querySelectorAll('#trace-bar input[type=checkbox]')) box.addEventListener('change', refilter);
$('trace-clear').addEventListener('click', () => $('trace-lines').replaceChildren());

connect();
