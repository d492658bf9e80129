// The page's side of the two spectrum calibrations: the scale measured on a carrier (asked
// by the settings dialog) and the SSB click alignment measured with F2, with its capture file.
import { state, page, set, setUI, onUI, rxFreq, rxMode, listen } from '../core/store.js';
import {
  DEFAULT_EDGE_GAP, addGapMeasurement, captureFile, gapDirection, scaleMeasured, scaleRefusal, pctText,
} from '../core/calibration.js';
import { SCALE_FT710 } from '../core/scope_core.js';
import { t, tx } from '../core/texts.js';
import { bindText } from '../ui/texts_view.js';

const $ = (id) => document.getElementById(id);

// what: a text of the table, a function giving words, or words.
function scaleStatus(what, cls) {
  const el = $('scaleStatus');
  if (!el) return;
  bindText(el, what);
  el.classList.remove('ok', 'err');
  if (cls) el.classList.add(cls);
}

// Best effort: a capture that cannot be built or saved is simply not there.
function download(name, text) {
  try {
    const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  } catch { /* ignored */ }
}

// ctx: spectrum (hasData, measureGap, measureScale, captureData, setOptions), toast(text, ms),
// scaleField (element or null, read when a result arrives).
export function mountMeasurements(ctx) {
  let measuring = false;

  async function measureScale() {
    if (measuring) return;
    const conn = page.conn;
    const st = { ...state };
    if (scaleRefusal(conn, st)) { scaleStatus(() => scaleRefusal(conn, st), 'err'); return; }
    const f = state.freqA;
    if (!f) return;
    measuring = true;
    scaleStatus(tx('cal.running'), '');
    try {
      const k = await ctx.spectrum.measureScale((hz) => set('freqA', hz), f);
      const before = typeof page.ui.scaleK === 'number' ? page.ui.scaleK : SCALE_FT710;
      const r = scaleMeasured(k, before);
      setUI('scaleK', r.scaleK);
      const field = ctx.scaleField();
      if (field) field.value = pctText(r.scaleK).replace(',', '.');
      scaleStatus(() => scaleMeasured(k, before).text, 'ok');
    } catch (e) {
      scaleStatus(e?.text || e?.message || String(e), 'err');
    } finally {
      measuring = false;
    }
  }

  function calibrateClick() {
    const mode = rxMode();
    const dir = gapDirection(mode);
    if (!dir) { ctx.toast(t('cal.noSsb'), 4000); return; }
    if (!ctx.spectrum.hasData?.()) { ctx.toast(t('cal.noSpectrum'), 4000); return; }
    const rx = rxFreq();
    const gap = ctx.spectrum.measureGap?.(rx, dir);
    const before = Array.isArray(page.ui.gapCal) ? page.ui.gapCal : [];
    try {
      const file = captureFile({ version: page.version, rx, mode, gap, gapCal: before,
        data: ctx.spectrum.captureData?.(), now: new Date() });
      download(file.name, file.text);
    } catch { /* best effort */ }
    if (typeof gap !== 'number' || !Number.isFinite(gap)) {
      ctx.toast(t('cal.noStation'), 5000);
      return;
    }
    const r = addGapMeasurement(before, gap);
    setUI(r.edgeGap === undefined ? { gapCal: r.gapCal } : { gapCal: r.gapCal, edgeGap: r.edgeGap });
    ctx.toast(r.message, 6000);
  }

  listen('measure-scale', measureScale);
  listen('gapcal-reset', () => setUI({ gapCal: [], edgeGap: undefined }));
  onUI('edgeGap', (ui) => ctx.spectrum.setOptions?.({ edgeGap: ui.edgeGap ?? DEFAULT_EDGE_GAP }));

  return { calibrateClick };
}
