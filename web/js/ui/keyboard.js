// The operator's keyboard: the shortcut table with its help texts, the step arithmetic, and
// the dispatch of one key press. The page passes in what a key may do; no DOM here.
import { STEPS } from '../core/fmt.js';
import { tx } from '../core/texts.js';

const DEFAULT_STEP_PLACE = STEPS.indexOf(100);

// Next frequency on the step grid: one step when already on it, else the grid line in the
// direction of the key.
export function stepTune(freq, step, dir) {
  const c = Math.round(freq / step) * step;
  if (c === freq) return freq + dir * step;
  return dir > 0 ? Math.ceil(freq / step) * step : Math.floor(freq / step) * step;
}

// One place up or down the step list, clamped to its ends.
export function stepMove(step, dir) {
  let i = STEPS.indexOf(step);
  if (i < 0) i = DEFAULT_STEP_PLACE;
  return STEPS[Math.min(STEPS.length - 1, Math.max(0, i + dir))];
}

function tune(ctx, e, dir) {
  const s = ctx.step() * (e.shiftKey ? 10 : 1);
  if (ctx.locked()) return;
  const f = ctx.rxFreq();
  if (!(f > 0) || !(s > 0)) return;
  ctx.tune(stepTune(f, s, dir));
}

// Keys as `KeyboardEvent.key` gives them; the numeric pad gives the same "+" and "-".
export const SHORTCUTS = [
  { keys: ['ArrowRight'], run: (ctx, e) => tune(ctx, e, 1) },
  { keys: ['ArrowLeft'], run: (ctx, e) => tune(ctx, e, -1) },
  { keys: ['ArrowUp'], run: (ctx) => ctx.setStep(stepMove(ctx.step(), 1)) },
  { keys: ['ArrowDown'], run: (ctx) => ctx.setStep(stepMove(ctx.step(), -1)) },
  { keys: ['PageUp'], run: (ctx) => ctx.act('bandUp') },
  { keys: ['PageDown'], run: (ctx) => ctx.act('bandDown') },
  { keys: ['+'], run: (ctx) => ctx.zoom(-1) },
  { keys: ['-', '−'], run: (ctx) => ctx.zoom(1) },
  // A held F2 would pile up measurements and capture files: one per press.
  { keys: ['F2'], once: true, run: (ctx) => ctx.calibrateClick() },
];

// The help list of the settings dialog, in reading order: keys, what they do (texts of the table).
export const SHORTCUT_HELP = [
  ['← →', tx('keys.tune')],
  ['↑ ↓', tx('keys.step')],
  ['Pg↑ Pg↓', tx('keys.band')],
  ['+ −', tx('keys.zoom')],
  [tx('keys.esc'), tx('keys.stopTx')],
  ['F2', tx('keys.f2')],
  [tx('keys.wheel'), tx('keys.wheelHelp')],
  [tx('keys.click'), tx('keys.clickHelp')],
];

const FIELD_TAGS = new Set(['INPUT', 'SELECT', 'TEXTAREA']);
const NOT_TEXT = new Set(['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image']);

// Whether keys typed here belong to the field rather than to the page.
export function isTextField(el) {
  if (!el || !FIELD_TAGS.has(el.tagName)) return !!el?.isContentEditable;
  if (el.tagName !== 'INPUT') return true;
  return !NOT_TEXT.has(String(el.type || 'text').toLowerCase());
}

// Escape while transmitting unkeys from anywhere, dialogs and text fields included; the
// caller runs this before anything else can see the key. True when it unkeyed.
export function stopOnEscape(e, ctx) {
  if (e.key !== 'Escape' || !ctx.transmitting()) return false;
  ctx.stopTx();
  return true;
}

// One key press. ctx: dialogOpen(), closeTopDialog(), locked(), rxFreq(), step(), tune(f),
// setStep(s), act(name), zoom(d), calibrateClick(). True when the key was ours (the caller
// then stops the browser's own use of it).
export function handleKey(e, ctx) {
  if (e.key === 'Escape') return ctx.dialogOpen() && !!ctx.closeTopDialog();
  if (e.ctrlKey || e.altKey || e.metaKey) return false;
  if (ctx.dialogOpen() || isTextField(e.target)) return false;
  const row = SHORTCUTS.find((r) => r.keys.includes(e.key));
  if (!row) return false;
  if (!(row.once && e.repeat)) row.run(ctx, e);
  return true;
}
