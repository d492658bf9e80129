// The two spectrum calibrations as plain rules: the SSB click alignment measured with F2,
// the scale measured on a carrier, their status texts and the capture file. No DOM here.
import { decimals } from './fmt.js';
import { t } from './texts.js';

export const DEFAULT_EDGE_GAP = 250;
export const GAP_KEEP = 12;
export const GAP_MIN_COUNT = 3;

// One decimal, with the language's decimal mark, as the operator reads percentages.
export const pctText = (k) => decimals(Math.round(k * 1000) / 10, 1);

// Median as the settings keep it: the element at floor(n/2) of the sorted list, so the
// upper one of an even count.
export function gapMedian(list) {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const validGaps = (list) => (Array.isArray(list) ? list.filter((v) => Number.isFinite(v)) : []);

// Adds one measured gap (Hz, unrounded) to the stored list. Gives the new list, the new
// edgeGap (undefined until enough stations were measured) and the operator's message.
export function addGapMeasurement(gapCal, gap) {
  const list = [...validGaps(gapCal), Math.round(gap)].slice(-GAP_KEEP);
  const n = list.length;
  const edgeGap = n >= GAP_MIN_COUNT ? gapMedian(list) : undefined;
  const message = edgeGap === undefined ? t('cal.measuredMore', { n, gap: Math.round(gap), more: GAP_MIN_COUNT - n })
    : t('cal.measuredSet', { n, gap: Math.round(gap), edge: edgeGap });
  return { gapCal: list, edgeGap, message };
}

// Status line of the click calibration in the settings dialog.
export function clickCalibrationLine(edgeGap, gapCal) {
  const list = validGaps(gapCal);
  if (typeof edgeGap === 'number') return t('cal.line', { gap: edgeGap, n: list.length });
  return list.length ? t('cal.lineList', { n: list.length, list: list.join(', ') }) : t('cal.lineDefault');
}

// Whether "Clear the measurements" is offered.
export const hasGapMeasurements = (gapCal) => validGaps(gapCal).length > 0;

const CENTRE_LINES = { 1: 'cal.ctrCarrier', 0: 'cal.ctrFilter' };

// Scope-centre line of the settings dialog for the reading "0", "1" or none yet.
export function scopeCenterLine(reading) {
  return t(Object.hasOwn(CENTRE_LINES, reading) ? CENTRE_LINES[reading] : 'cal.ctrUnread');
}

// Why a scale measurement cannot start now, or null. Checked in this order.
export function scaleRefusal(conn, state) {
  if (conn?.demo) return t('cal.demo');
  if (!conn?.alive) return t('cal.noLink');
  if (state?.vfo === 1) return t('cal.vfoA');
  if (state?.tx) return t('cal.transmitting');
  return null;
}

// Rounded result of a measurement and its status line.
export function scaleMeasured(k, previousK) {
  const scaleK = Math.round(k * 1000) / 1000;
  return {
    scaleK,
    text: t('cal.scaleMeasured', { k: pctText(scaleK), before: pctText(previousK) }),
  };
}

// The receive mode's search direction for the gap, or 0 when F2 does not apply.
export const gapDirection = (mode) => (mode === 'LSB' ? 1 : mode === 'USB' ? -1 : 0);

// Capture file of one F2 measurement.
export function captureFile({ version, rx, mode, gap, gapCal, data, now }) {
  const name = 'spectre-' + rx + '-' + now.getTime() + '.json';
  const record = {
    app: '710 Tavrin2',
    version: version || '',
    at: now.toISOString(),
    vfo: rx,
    mode,
    gap: typeof gap === 'number' ? gap : null,
    gapCal: validGaps(gapCal),
  };
  // The spectrum's own fields never overwrite the measurement's.
  for (const [k, v] of Object.entries(data || {})) if (!(k in record)) record[k] = v;
  return { name, text: JSON.stringify(record) };
}
