// The two spectrum calibrations as plain rules: the SSB click alignment measured with F2,
// the scale measured on a carrier, their status texts and the capture file. No DOM here.

export const DEFAULT_EDGE_GAP = 250;
export const GAP_KEEP = 12;
export const GAP_MIN_COUNT = 3;

// One decimal with a decimal comma, as the operator reads percentages.
export const pctText = (k) => (Math.round(k * 1000) / 10).toFixed(1).replace('.', ',');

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
  let message = 'Mesure ' + n + ' : la porteuse est à ' + Math.round(gap) + ' Hz du bord du signal.';
  let edgeGap;
  if (n >= GAP_MIN_COUNT) {
    edgeGap = gapMedian(list);
    message += ' Calage du clic réglé sur ' + edgeGap + ' Hz.';
  } else {
    message += ' Encore ' + (GAP_MIN_COUNT - n) + ' station(s) pour régler le calage.';
  }
  return { gapCal: list, edgeGap, message };
}

// Status line of the click calibration in the settings dialog.
export function clickCalibrationLine(edgeGap, gapCal) {
  const list = validGaps(gapCal);
  if (typeof edgeGap === 'number') {
    return 'Calage du clic BLU : porteuse à ' + edgeGap + ' Hz du bord du signal, mesuré sur '
      + list.length + ' station(s).';
  }
  let text = 'Calage du clic BLU : 250 Hz (valeur par défaut).';
  if (list.length) text += ' ' + list.length + ' mesure(s) : ' + list.join(', ') + ' Hz.';
  return text;
}

// Whether "Clear the measurements" is offered.
export const hasGapMeasurements = (gapCal) => validGaps(gapCal).length > 0;

const CENTRE_LINES = {
  1: 'Scope du poste centré sur la porteuse (SCOPE CTR = CARRIER POINT) : correct.',
  0: 'Scope du poste centré sur le filtre (SCOPE CTR = FILTER) : décalage d\'environ 1,5 kHz en BLU.',
};

// Scope-centre line of the settings dialog for the reading "0", "1" or none yet.
export function scopeCenterLine(reading) {
  return CENTRE_LINES[reading] ?? 'Centrage du scope du poste (SCOPE CTR) : pas encore lu.';
}

// Why a scale measurement cannot start now, or null. Checked in this order.
export function scaleRefusal(conn, state) {
  if (conn?.demo) return 'Inutile en mode démo : le poste virtuel est exact.';
  if (!conn?.alive) return 'Le poste n\'est pas relié.';
  if (state?.vfo === 1) return 'Passez sur le VFO A pour mesurer.';
  if (state?.tx) return 'Pas pendant l\'émission.';
  return null;
}

export const SCALE_RUNNING = 'Mesure en cours… le poste se décale d\'un quart de span puis revient.';

// Rounded result of a measurement and its status line.
export function scaleMeasured(k, previousK) {
  const scaleK = Math.round(k * 1000) / 1000;
  return {
    scaleK,
    text: 'Mesuré : ' + pctText(scaleK) + ' % (avant : ' + pctText(previousK) + ' %).',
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
