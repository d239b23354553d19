// coilfreq-web's page.  It only shows what the server says: the answers go to
// the calculator's own dialogue and review on the server, which sends back
// the refusals, the warnings and the coil as the grid holds it.
'use strict';

const UNIT_NAMES = ['', 'mm', 'cm', 'inches', 'feet', 'metres'];
const SVG = 'http://www.w3.org/2000/svg';
const $ = (id) => document.getElementById(id);

const page = {
  form: null,        // the questions, from the server
  check: null,       // the last check's answer
  checkSeq: 0,       // checks sent
  inFlight: false,   // a check is on its way
  wanted: false,     // the answers have changed since it was sent
  run: null,         // { id, source, passes: [] }
  study: null,       // { id, source, header, rows: [] }
};

async function api(path, body) {
  const init = body === undefined ? {} :
    { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
  const res = await fetch(path, init);
  let data = {};
  try { data = await res.json(); } catch (e) { /* no body */ }
  return { status: res.status, data };
}

function el(tag, attrs = {}, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function svgEl(tag, attrs = {}) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  return e;
}

// ---- The form -------------------------------------------------------------

function buildForm(form) {
  const root = $('answers');
  root.textContent = '';
  let fieldset = null, group = null;
  for (const q of form.questions) {
    if (q.group !== group) {
      group = q.group;
      fieldset = el('fieldset', { 'data-group': group });
      fieldset.append(el('legend', {}, group));
      root.append(fieldset);
    }
    const field = el('div', { class: 'field', id: 'f-' + q.name });
    const label = el('label', { for: 'a-' + q.name }, q.name.replace(/-/g, ' '));
    const row = el('div', { class: 'row' });
    const input = el('input', { id: 'a-' + q.name, name: q.name, type: 'text', inputmode: 'decimal',
                                spellcheck: 'false', 'aria-describedby': 'h-' + q.name + ' m-' + q.name });
    input.addEventListener('input', scheduleCheck);
    row.append(input, el('span', { class: 'unit', 'data-unit': q.unit }));
    field.append(label, row,
                 el('div', { class: 'msg', id: 'm-' + q.name, role: 'alert' }),
                 el('div', { class: 'help', id: 'h-' + q.name }, q.text.join('\n')));
    fieldset.append(field);
  }
  showUnits();
}

function answers() {
  const out = {};
  for (const q of page.form.questions) {
    const v = $('a-' + q.name).value;
    if (v.trim() !== '') out[q.name] = v;
  }
  return out;
}

// The answers' unit of length, as the units field chooses it.
function lengthUnit() { return UNIT_NAMES[Number($('a-units').value)] || 'units'; }

function showUnits() {
  const units = lengthUnit();
  for (const span of document.querySelectorAll('.unit')) {
    const u = span.dataset.unit;
    span.textContent = u === 'length' ? units : u;
  }
}

// One check at a time: a change while one is on its way is checked as soon
// as it is back, so the drawing follows the last keystroke without a delay
// chosen in advance.
function scheduleCheck() {
  page.lastInput = performance.now();
  showUnits();
  page.wanted = true;
  document.body.dataset.pending = 'yes';
  if (!page.inFlight) check();
}

async function check() {
  page.inFlight = true;
  page.wanted = false;
  const seq = ++page.checkSeq;
  const typed = page.lastInput;
  let reply;
  try {
    reply = await api('/api/check', { answers: answers() });
  } finally {
    page.inFlight = false;
  }
  if (page.wanted) { check(); return; }  // the answers have changed since
  showCheck(reply.status, reply.data, typed, seq);
  document.body.dataset.pending = 'no';
}

function showCheck(status, data, typed, seq) {
  if (status !== 200) { $('drawing-note').textContent = data.error || 'The server refused the answers.'; return; }
  page.check = data;
  showMessages(data.refusals, data.warnings, data.asked);
  if (data.drawing) {
    drawCoil(data.drawing);
    // From the last keystroke to the drawing on the screen, for the tests.
    requestAnimationFrame(() => {
      if (typed) $('drawing').dataset.latency = (performance.now() - typed).toFixed(1);
      $('drawing').dataset.drawn = String(seq);
    });
  }
  $('drawing').classList.toggle('stale', !data.drawing);
  const ok = accepted();
  $('save').disabled = !ok;
  $('run').disabled = !ok || isRunning();
  $('study-run').disabled = !ok || isStudying();
}

// The last check's answers have no refusal: they may be saved and run.
function accepted() { return !!(page.check && Object.keys(page.check.refusals).length === 0); }

function showMessages(refusals, warnings, asked) {
  for (const q of page.form.questions) {
    const field = $('f-' + q.name);
    const refused = refusals[q.name], warned = warnings ? warnings[q.name] : undefined;
    field.classList.toggle('refused', !!refused);
    field.classList.toggle('warned', !refused && !!warned);
    $('m-' + q.name).textContent = refused || warned || '';
    // A bare coil is not asked for its terminals.
    if (asked && asked.length) field.hidden = !asked.includes(q.name) && !refused;
  }
  for (const fs of document.querySelectorAll('fieldset')) {
    fs.hidden = [...fs.querySelectorAll('.field')].every((f) => f.hidden);
  }
}

// ---- The drawing ----------------------------------------------------------

// Each grid point a cell-sized square at its radius and height, mirrored
// about the axis as the coil stands in its room.
function pointsPath(flat) {
  let d = '';
  for (let k = 0; k < flat.length; k += 2) {
    const i = flat[k], j = flat[k + 1];
    d += `M${i - 0.5} ${j - 0.5}h1v1h-1zM${-i - 0.5} ${j - 0.5}h1v1h-1z`;
  }
  return d;
}

function drawCoil(d) {
  const svg = $('drawing');
  const xs = d.wall + 4, ys = d.ceil + 4;
  const pad = Math.max(2, 0.04 * Math.max(xs, ys));
  svg.setAttribute('viewBox', `${-xs - pad} ${-pad} ${2 * (xs + pad)} ${ys + 2 * pad}`);
  svg.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  svg.textContent = '';
  // Heights grow upwards: the group is flipped, its y the grid's.
  const g = svgEl('g', { transform: `translate(0 ${ys}) scale(1 -1)` });
  g.append(svgEl('rect', { class: 'room', x: -d.wall, y: 0, width: 2 * d.wall, height: d.ceil }));
  g.append(svgEl('line', { class: 'axis', x1: 0, y1: 0, x2: 0, y2: d.ceil }));
  for (const [cls, flat] of [['gauss', d.gauss], ['electrode', d.electrode], ['enclosed', d.enclosed]]) {
    if (flat.length) g.append(svgEl('path', { class: cls, d: pointsPath(flat) }));
  }
  svg.append(g);
  const points = (d.electrode.length + d.enclosed.length + d.gauss.length) / 2;
  svg.dataset.points = String(points);
  svg.dataset.enclosed = String(d.enclosed.length / 2);
  const cell = d.cell ? `one cell ${+d.cell.toPrecision(4)} ${lengthUnit()}` : '';
  $('drawing-note').textContent =
      `Grid of ${d.wall} × ${d.ceil} cells (axis to wall, floor to ceiling), ${cell}; ` +
      `Gauss sphere of radius ${d.g0} cells.` + (d.truncated ? ' Too many points: some are left out.' : '');
}

// ---- Load and save --------------------------------------------------------

async function loadFile(file) {
  const text = await file.text();
  const { status, data } = await api('/api/parse', { text });
  if (status !== 200) { $('load-note').textContent = data.error || 'The file could not be read.'; return; }
  for (const q of page.form.questions) $('a-' + q.name).value = data.answers[q.name] || '';
  $('load-note').textContent = data.note ? `${file.name}: ${data.note}` : `${file.name} loaded`;
  scheduleCheck();
}

function save() {
  if (!page.check || !page.check.answers_file) return;
  const blob = new Blob([page.check.answers_file], { type: 'text/plain' });
  const a = el('a', { href: URL.createObjectURL(blob), download: 'coil.txt' });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// ---- The run --------------------------------------------------------------

function isRunning() { return !!(page.run && !page.run.ended); }

function leaveRun(run) {
  if (run) navigator.sendBeacon(`/api/runs/${run.id}/leave`);
}

async function startRun() {
  const converged = $('converged').checked && !$('converged-choice').hidden;
  const { status, data } = await api('/api/runs', { answers: answers(), converged });
  if (status === 422) { showMessages(data.refusals, {}, null); $('run-status').textContent = 'The answers are refused: see the marked fields.'; return; }
  if (status !== 200) { $('run-status').textContent = data.error || `The run could not start (${status}).`; return; }
  if (page.run) { if (page.run.source) page.run.source.close(); leaveRun(page.run); }
  page.run = { id: data.id, passes: [], ended: false, converged };
  $('passes').textContent = '';
  $('pictures').textContent = '';
  $('downloads').hidden = true;
  $('figure').hidden = true;
  $('cplot').hidden = true;
  $('figure-doubt').textContent = '';
  $('figure-warning').textContent = '';
  $('run').disabled = true;
  $('stop').disabled = false;
  $('run-status').textContent = 'Starting…';
  document.body.dataset.run = 'running';
  const source = new EventSource(`/api/runs/${data.id}/events`);
  page.run.source = source;
  const run = page.run;
  source.onmessage = (m) => { if (page.run === run) onRunEvent(run, JSON.parse(m.data)); };
}

// A run or a study waiting for a slot.
function queuedText(e) { return `Waiting for the runs before it: place ${e.place} in the queue.`; }

function onRunEvent(run, e) {
  const status = $('run-status');
  switch (e.type) {
    case 'queued':
      status.textContent = queuedText(e);
      break;
    case 'started':
      status.textContent = 'Running: each line is a pass of 1000 sweeps.';
      break;
    case 'pass':
      run.passes.push({ sweeps: Number(e.sweeps), C: Number(e.C) });
      appendLine(e.line);
      plotPasses(run.passes);
      showFigure(e.C, e.F);
      break;
    case 'bounds':
      appendLine(e.line);
      run.bounds = run.bounds || {};
      run.bounds[e.of] = e;
      showDoubt(run);
      break;
    case 'electrostatic':
      appendLine(e.line);
      run.electrostatic = e;
      showFigure(e.C, e.F);
      break;
    case 'line':
      appendLine(e.line);
      // The converged mode's warning belongs with the figure it doubts.
      if (/^\s*Warning:/.test(e.line)) $('figure-warning').textContent = e.line.trim();
      break;
    case 'pictures':
      showPictures(run, e.names);
      break;
    case 'end':
      run.ended = true;
      run.source.close();
      $('stop').disabled = true;
      $('run').disabled = !accepted();
      document.body.dataset.run = e.outcome;
      status.textContent = {
        settled: `Settled after ${e.passes} passes.`,
        stopped: `Stopped after ${e.passes} passes; the files keep what was written.`,
        'time limit': `Stopped at the time limit after ${e.passes} passes; the files keep what was written.`,
        failed: `The run failed: ${e.message}`,
      }[e.outcome] || e.outcome;
      if (e.message && e.outcome !== 'failed') status.textContent += ` (${e.message})`;
      break;
  }
}

function appendLine(line) {
  const pre = $('passes');
  pre.textContent += line + '\n';
  pre.scrollTop = pre.scrollHeight;
}

function showFigure(C, F) {
  $('figure').hidden = false;
  $('figure-C').textContent = `${C} pF`;
  $('figure-F').textContent = `${(Number(F) / 1000).toFixed(5)} kHz`;
  $('figure-exact').textContent = `C = ${C} pF   F = ${F} Hz`;
}

function showDoubt(run) {
  const b = run.bounds;
  let text = '';
  if (b.C) text += `C between ${b.C.low} and ${b.C.high} pF`;
  if (b.F) text += (text ? ', ' : '') + `F between ${b.F.low} and ${b.F.high} Hz`;
  if (text) $('figure-doubt').textContent = text + ' on neighbouring grids';
  if (b.C) $('figure-C').textContent = `${b.C.value} pF`;
  if (b.F) $('figure-F').textContent = `${(Number(b.F.value) / 1000).toFixed(5)} kHz`;
  if (b.C && b.F) $('figure-exact').textContent = `C = ${b.C.value} pF   F = ${b.F.value} Hz`;
}

function plotPasses(passes) {
  const svg = $('cplot');
  svg.hidden = false;
  const w = 600, h = 170, m = 40;
  svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
  svg.textContent = '';
  // The first passes of a fine grid lie far below the figure: the plot
  // shows the later ones at a scale that tells their change.
  const shown = passes.length > 4 ? passes.slice(Math.floor(passes.length / 4)) : passes;
  const cs = shown.map((p) => p.C);
  let lo = Math.min(...cs), hi = Math.max(...cs);
  if (hi - lo < 1e-9) { lo -= 0.5; hi += 0.5; }
  const x0 = shown[0].sweeps, x1 = shown[shown.length - 1].sweeps;
  const sx = (s) => m + (x1 > x0 ? (s - x0) / (x1 - x0) : 0.5) * (w - m - 10);
  const sy = (c) => h - 20 - (c - lo) / (hi - lo) * (h - 35);
  svg.append(svgEl('polyline', { points: shown.map((p) => `${sx(p.sweeps)},${sy(p.C)}`).join(' ') }));
  const label = (x, y, t, anchor = 'start') => { const e = svgEl('text', { x, y, 'text-anchor': anchor }); e.textContent = t; svg.append(e); };
  label(2, 14, `C ${hi.toFixed(5)} pF`);
  label(2, h - 22, `${lo.toFixed(5)}`);
  label(w - 10, h - 4, `${x1} sweeps`, 'end');
  label(m, h - 4, `${x0}`);
}

function showPictures(run, names) {
  const files = ['output.txt', 'diag.xls', 'voutput.xls', 'soutput.xls'];
  const dl = $('downloads');
  dl.textContent = 'Download: ';
  for (const f of files) dl.append(el('a', { href: `/api/runs/${run.id}/files/${f}`, download: f }, f));
  dl.append(el('a', { href: `/api/runs/${run.id}/files/coilfreq-run.zip`, download: 'coilfreq-run.zip' }, 'all four as a zip'));
  dl.hidden = false;
  const box = $('pictures');
  box.textContent = '';
  for (const n of names) {
    box.append(el('img', { src: `/api/runs/${run.id}/files/${n}`, alt: n.replace('.png', '') + ' picture', 'data-name': n }));
  }
}

async function stopRun() {
  if (!page.run) return;
  $('stop').disabled = true;
  $('run-status').textContent = 'Stopping…';
  await api(`/api/runs/${page.run.id}/stop`, {});
}

// ---- The study ------------------------------------------------------------

function isStudying() { return !!(page.study && !page.study.ended); }

function buildStudy(study) {
  if (!study) return;  // no coilfreq-study beside the server
  $('study').hidden = false;
  $('study-max').textContent = study.max_variants;
  const names = page.form.questions.map((q) => q.name);
  const first = $('vary1-name'), second = $('vary2-name');
  second.append(el('option', { value: '' }, '(nothing else)'));
  for (const n of names) {
    first.append(el('option', { value: n }, n));
    second.append(el('option', { value: n }, n));
  }
  first.value = 'terminal-height';
  $('vary2-values').disabled = true;
  second.addEventListener('change', () => { $('vary2-values').disabled = !second.value; });
  $('study-target').title = 'searchable: ' + study.searchable.join(', ');
  $('study-converged-choice').hidden = !study.converged;
  $('study-run').addEventListener('click', startStudy);
  $('study-stop').addEventListener('click', stopStudy);
}

async function startStudy() {
  const vary = [{ name: $('vary1-name').value, values: $('vary1-values').value }];
  if ($('vary2-name').value) vary.push({ name: $('vary2-name').value, values: $('vary2-values').value });
  const body = { answers: answers(), vary };
  const target = $('study-target').value.trim();
  if (target) body.target_frequency = target;
  const converged = $('study-converged').checked && !$('study-converged-choice').hidden;
  if (converged) body.converged = true;
  const status = $('study-status');
  const reply = await api('/api/studies', body);
  if (reply.status === 422) { showMessages(reply.data.refusals, {}, null); status.textContent = 'The answers are refused: see the marked fields.'; return; }
  if (reply.status !== 200) {
    status.textContent = reply.data.error || `The study could not start (${reply.status}).`;
    document.body.dataset.study = 'refused';
    return;
  }
  if (page.study) { clearInterval(page.study.ticker); if (page.study.source) page.study.source.close(); leaveRun(page.study); }
  const study = page.study = { id: reply.data.id, ended: false, header: null, rows: [], target: !!target,
                               variants: reply.data.variants };
  $('study-table').textContent = '';
  $('study-verdict').textContent = '';
  $('study-picture').textContent = '';
  $('study-downloads').hidden = true;
  $('study-run').disabled = true;
  $('study-stop').disabled = false;
  status.textContent = 'Starting…';
  document.body.dataset.study = 'running';
  study.source = new EventSource(`/api/runs/${study.id}/events`);
  study.source.onmessage = (m) => { if (page.study === study) onStudyEvent(study, JSON.parse(m.data)); };
}

function onStudyEvent(study, e) {
  const status = $('study-status');
  switch (e.type) {
    case 'queued':
      status.textContent = queuedText(e);
      break;
    case 'started': {
      // The rows come as the study writes its table; until then the time it has taken.
      const what = study.target ? 'Searching' : `Running ${study.variants} ${study.variants === 1 ? 'variant' : 'variants'}`;
      const since = performance.now();
      const tell = () => { status.textContent = `${what}: ${Math.round((performance.now() - since) / 1000)} s so far; the rows appear as coilfreq-study writes them to its table.`; };
      tell();
      study.ticker = setInterval(() => { if (page.study === study && !study.ended) tell(); }, 1000);
      break;
    }
    case 'rows':
      study.header = e.header;
      study.rows = study.rows.slice(0, e.from).concat(e.rows);
      showStudyTable(study);
      break;
    case 'end': {
      study.ended = true;
      clearInterval(study.ticker);
      study.source.close();
      $('study-stop').disabled = true;
      $('study-run').disabled = !accepted();
      const n = `${e.rows} ${e.rows === 1 ? 'row' : 'rows'}`;
      status.textContent = {
        done: `Done: ${n}.`,
        stopped: `Stopped: the table keeps the ${n} that completed.`,
        'time limit': `Stopped at the time limit: the table keeps the ${n} that completed.`,
        failed: `The study failed: ${e.message}`,
      }[e.outcome] || e.outcome;
      if (e.message && e.outcome !== 'failed') status.textContent += ` (${e.message})`;
      const verdict = $('study-verdict');
      for (const line of e.verdict) verdict.append(el('li', {}, line));
      showStudyFiles(study, e.files);
      document.body.dataset.study = e.outcome;
      break;
    }
  }
}

function showStudyTable(study) {
  const table = $('study-table');
  table.textContent = '';
  const head = el('tr');
  for (const h of study.header) head.append(el('th', { scope: 'col' }, h));
  const thead = el('thead');
  thead.append(head);
  table.append(thead);
  const body = el('tbody');
  for (const row of study.rows) {
    const tr = el('tr');
    for (const cell of row) tr.append(el('td', /^[-+0-9.eE]*$/.test(cell) ? {} : { class: 'text' }, cell));
    body.append(tr);
  }
  table.append(body);
}

function showStudyFiles(study, files) {
  const dl = $('study-downloads');
  dl.textContent = '';
  const labels = { 'study.csv': 'the table (study.csv)', 'study.txt': 'the summary (study.txt)' };
  for (const f of files) {
    if (labels[f]) dl.append(el('a', { href: `/api/runs/${study.id}/files/${f}`, download: f }, labels[f]));
  }
  if (dl.childElementCount) dl.prepend('Download: ');
  dl.hidden = !dl.childElementCount;
  if (files.includes('study.png')) {
    $('study-picture').append(el('img', { src: `/api/runs/${study.id}/files/study.png`,
                                          alt: 'F and C against the first varied answer' }));
  }
}

async function stopStudy() {
  if (!page.study) return;
  $('study-stop').disabled = true;
  $('study-status').textContent = 'Stopping…';
  await api(`/api/runs/${page.study.id}/stop`, {});
}

// ---- Start ---------------------------------------------------------------

async function start() {
  const { status, data } = await api('/api/form');
  if (status !== 200) { $('form-loading').textContent = 'The questions could not be loaded.'; return; }
  page.form = data;
  buildForm(data);
  $('converged-choice').hidden = !data.converged;
  buildStudy(data.study);
  $('save').addEventListener('click', save);
  $('run').addEventListener('click', startRun);
  $('stop').addEventListener('click', stopRun);
  $('load-file').addEventListener('change', (e) => { if (e.target.files[0]) loadFile(e.target.files[0]); e.target.value = ''; });
  window.addEventListener('pagehide', () => { leaveRun(page.run); leaveRun(page.study); });
  document.body.dataset.ready = 'yes';
  scheduleCheck();
}

start();
