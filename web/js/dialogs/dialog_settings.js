// The settings dialog: spectrum and calibrations, looks, safety and CAT, rigctl and flrig sharing,
// the virtual CAT port, keyboard help. Configuration fields go to the server's config.json; look
// choices are bound by the skin module through their element ids.
import { state, page, send, act, setUI, on, onUI, emit, listen } from '../core/store.js';
import {
  TX_TIMEOUTS, SCOPE_SPEEDS, DEFAULT_RIGCTL_PORT, configData, rigctlData, rigctlLine, parseScale,
  DEFAULT_FLRIG_PORT, flrigData, vcatData, vcatLine,
  ownerPlate, aboutLine, POWER_OFF_CONFIRM, CONFIRM_MS, SCALE_RESET,
} from './dialog_rules.js';
import {
  clickCalibrationLine, hasGapMeasurements, scopeCenterLine, pctText,
} from '../core/calibration.js';
import { SCALE_FT710 } from '../core/scope_core.js';
import { FRAME_CAPS, frameCapOf } from '../core/frame_pace.js';
import { SKIN_CHOICES, KEY_CHOICES, skinOf, sigColorOf, breathAllowed } from '../ui/skins.js';
import { SIG_COLORS, BACKGROUNDS, bgOf } from '../ui/looks.js';
import { SHORTCUT_HELP } from '../ui/keyboard.js';
import { CALLSIGN } from '../ui/site.js';
import { h, shell, key, row, check, select, group, statusLine } from './dialog_kit.js';
import { LANGUAGES } from '../core/lang.js';
import { tx } from '../core/texts.js';
import { bindText, bindRich } from '../ui/texts_view.js';

// The cap on the images a second of the spectrum and the S-meter: less drawing for a machine
// where the page costs too much; the motion keeps its speed.
const FRAME_CAP_CHOICES = FRAME_CAPS.map((c) => [c, c ? String(c) : tx('set.frameCapFull')]);

// The page's languages, each named in its own.
const LANGUAGE_NAMES = { '': tx('set.languageDefault'), fr: 'Français', en: 'English' };

// A note whose {names} are pieces of markup (a key, a file name).
function richNote(id, slots) {
  const el = h('p', { class: 'note' });
  bindRich(el, id, slots);
  return el;
}

// The field takes a decimal point, as number fields show it.
const scaleText = (k) => pctText(k).replace(',', '.');

// A setting goes to the program's config.json and into the page's copy of it.
function sendData(data) {
  Object.assign(page.cfg, data);
  send({ t: 'config', data });
}

const portField = (id, value) => h('input', { type: 'number', id, min: 1024, max: 65535, step: 1, value });

// A service the program runs for other software (rigctl, flrig, the virtual CAT port): a switch,
// its port or path, and a status line. A change of either sends both as data(on, value); the
// status is redrawn from line() when the program's message of that topic comes.
function serviceSection({ on: onBox, field, status, data, topic, line, fill, drawn }) {
  const sendIt = () => sendData(data(onBox.box.checked, field.value));
  onBox.box.addEventListener('change', sendIt);
  field.addEventListener('change', sendIt);
  const draw = () => {
    status.show(() => line().text, line().cls);
    drawn?.();
  };
  listen(topic, draw);
  return {
    draw,
    fill: (cfg) => { [onBox.box.checked, field.value] = fill(cfg); },
    els: (label) => [onBox.el, row(label, field), status],
  };
}

// The scale field with its measure and reset keys: the share of the span the radio's points cover.
function scaleControls() {
  const scale = h('input', { type: 'text', id: 'set-scale', inputmode: 'decimal', autocomplete: 'off',
    'aria-label': tx('set.scale') });
  const scaleStatus = statusLine('scaleStatus');
  const currentScale = () => (typeof page.ui.scaleK === 'number' ? page.ui.scaleK : SCALE_FT710);
  scale.addEventListener('change', () => {
    const k = parseScale(scale.value);
    if (k === null) {
      scale.value = scaleText(currentScale());
      return;
    }
    setUI('scaleK', k);
    scaleStatus.show('');
  });
  const els = [
    h('div', { class: 'dlg-row' }, h('label', { for: 'set-scale', text: tx('set.scale') }), scale,
      key('scaleMeasure', tx('set.scaleMeasure'), () => emit('measure-scale')),
      key('scaleReset', tx('set.scaleReset'), () => {
        setUI('scaleK', SCALE_FT710);
        scale.value = '107.6';
        scaleStatus.show(tx(SCALE_RESET));
      })),
    scaleStatus,
    h('p', { class: 'note', text: tx('set.scaleNote') }),
  ];
  return { els, fill: () => { scale.value = scaleText(currentScale()); } };
}

// Where a click lands on a signal: the smart snap, the measured alignment and the radio's centring.
function clickControls() {
  const smart = check('setSmart', tx('set.smart'));
  const gapLine = h('p', { id: 'gapLine', class: 'dlg-line' });
  const gapReset = key('gapReset', tx('set.gapReset'), () => emit('gapcal-reset'));
  const ctrLine = h('p', { id: 'ctrLine', class: 'dlg-line' });
  const ctrSet = key('ctrSet', tx('set.ctrSet'), () => emit('scopectr-set'));

  smart.box.addEventListener('change', () => setUI('smart', smart.box.checked));
  function drawGap() {
    bindText(gapLine, () => clickCalibrationLine(page.ui.edgeGap, page.ui.gapCal));
    gapReset.hidden = !hasGapMeasurements(page.ui.gapCal);
  }
  function drawCtr() {
    bindText(ctrLine, () => scopeCenterLine(state.scopeCtr));
    ctrSet.hidden = state.scopeCtr === '1';
  }
  onUI(['gapCal', 'edgeGap'], drawGap);
  on('scopeCtr', drawCtr);

  const els = [
    smart.el,
    h('div', { class: 'dlg-row line' }, gapLine, gapReset),
    richNote('set.gapNote', { key: h('b', { text: 'F2' }) }),
    h('div', { class: 'dlg-row line' }, ctrLine, ctrSet),
  ];
  const fill = () => {
    smart.box.checked = page.ui.smart !== false;
    drawGap();
    drawCtr();
  };
  return { els, fill };
}

// The console's looks; the skin module binds these choices through their element ids.
function looksControls() {
  const skin = select('set-skin', SKIN_CHOICES);
  const keys = select('set-keys', KEY_CHOICES);
  const breath = check('set-breath', tx('set.breath'));
  const sigColor = select('set-sigcolor', SIG_COLORS.map((c) => [c.value, c.label]));
  const bg = select('set-bg', BACKGROUNDS.map(([v, , label]) => [v, label]));
  const frameCap = select('set-framecap', FRAME_CAP_CHOICES);
  frameCap.addEventListener('change', () => setUI('frameCap', frameCapOf(Number(frameCap.value))));
  const el = h('div', { class: 'looks' },
    row(tx('set.skin'), skin),
    row(tx('set.keys'), keys),
    breath.el,
    row(tx('set.sigColor'), sigColor),
    row(tx('set.bg'), bg),
    row(tx('set.frameCap'), frameCap, tx('set.frameCapNote')));
  function fill() {
    const ui = page.ui;
    skin.value = skinOf(ui.skin);
    keys.value = ui.keys === 'green' ? 'green' : 'blue';
    breath.box.checked = ui.breath === true;
    breath.box.disabled = !breathAllowed(skin.value);
    sigColor.value = sigColorOf(ui.sigColor);
    bg.value = bgOf(ui.bg);
    frameCap.value = String(frameCapOf(ui.frameCap));
  }
  return { el, fill };
}

// The radio's spectrum over the FT4222 link: the library, the calibrations, the looks, start and
// stop. The library and offset belong to the configuration that sendConfig sends.
function spectrumGroup(sendConfig) {
  const lib = h('input', { type: 'text', id: 'setLib', placeholder: tx('set.libAuto'),
    spellcheck: 'false', autocomplete: 'off' });
  const offset = h('input', { type: 'number', id: 'setOffset', step: 10, value: 0 });
  const level = h('input', { type: 'number', id: 'setLevel', step: 0.5, min: -30, max: 30, value: 0 });
  const speed = select('setSpeed', SCOPE_SPEEDS, 0);
  const scale = scaleControls();
  const clicks = clickControls();
  const looks = looksControls();

  level.addEventListener('change', () => {
    const v = Number(level.value);
    if (!Number.isFinite(v) || level.value === '') return;
    send({ t: 'set', k: 'scopeLevel', v: Math.min(30, Math.max(-30, v)) });
  });
  speed.addEventListener('change', () => send({ t: 'set', k: 'scopeSpeed', v: Number(speed.value) }));

  const libNote = richNote('set.libNote',
    { dll: h('code', { text: 'LibFT4222-64.dll' }), exe: h('code', { text: 'Tavrin710.exe' }) });

  const el = group(tx('set.spectrum'),
    row(tx('set.lib'), lib), libNote,
    row(tx('set.offset'), offset),
    row(tx('set.level'), level),
    row(tx('set.speed'), speed),
    ...scale.els,
    ...clicks.els,
    looks.el,
    h('div', { class: 'dlg-row keys' },
      key('scopeStart', tx('set.scopeStart'), () => {
        sendConfig();
        send({ t: 'scope', a: 'start', lib: lib.value.trim() });
      }),
      key('scopeStop', tx('set.scopeStop'), () => send({ t: 'scope', a: 'stop' })),
      key('scuLan', tx('set.scuLan'), () => act('scuLanOn'))));

  function fill(cfg) {
    lib.value = cfg.ft4222Lib || '';
    offset.value = String(cfg.scopeOffset || 0);
    if (typeof state.scopeLevel === 'number') level.value = String(state.scopeLevel);
    if (typeof state.scopeSpeed === 'number') speed.value = String(state.scopeSpeed);
    scale.fill();
    clicks.fill();
    looks.fill();
  }
  return { el, lib, offset, fill };
}

// The first click only arms the key; a second one within 3 s powers the radio off.
function powerOffKey() {
  let powerArmed = null;
  const powerOff = key('powerOff', tx('set.powerOff'), () => {
    if (powerArmed) {
      clearTimeout(powerArmed);
      powerArmed = null;
      bindText(powerOff, tx('set.powerOff'));
      powerOff.classList.remove('armed');
      act('powerOff');
      return;
    }
    bindText(powerOff, tx(POWER_OFF_CONFIRM));
    powerOff.classList.add('armed');
    powerArmed = setTimeout(() => {
      powerArmed = null;
      bindText(powerOff, tx('set.powerOff'));
      powerOff.classList.remove('armed');
    }, CONFIRM_MS);
  });
  return powerOff;
}

function safetyGroup() {
  const txTimeout = select('setTxTimeout', TX_TIMEOUTS, 180);
  const rts = check('setRts', tx('set.rts'));
  const dtr = check('setDtr', tx('set.dtr'));
  const autoConnect = check('setAuto', tx('set.autoConnect'));
  const el = group(tx('set.safety'),
    row(tx('set.txTimeout'), txTimeout),
    rts.el, dtr.el, autoConnect.el,
    h('div', { class: 'dlg-row keys' },
      key('syncClock', tx('set.syncClock'), () => act('syncClock')),
      key('powerOn', tx('set.powerOn'), () => act('powerOn')),
      powerOffKey()));
  function fill(cfg) {
    txTimeout.value = String(cfg.txTimeout ?? 180);
    if (txTimeout.selectedIndex < 0) txTimeout.value = '180';
    rts.box.checked = !!cfg.rts;
    dtr.box.checked = !!cfg.dtr;
    autoConnect.box.checked = !!cfg.autoConnect;
  }
  return { el, txTimeout, rts: rts.box, dtr: dtr.box, autoConnect: autoConnect.box, fill };
}

// The rigctl and flrig servers other software reaches the radio through.
function sharingGroup() {
  const rigctl = serviceSection({
    on: check('setRigOn', tx('set.rigctlOn')),
    field: portField('setRigPort', DEFAULT_RIGCTL_PORT),
    status: statusLine('rigStatus'),
    data: rigctlData,
    topic: 'rigctl',
    line: () => rigctlLine(page.rigctl),
    fill: (cfg) => [cfg.rigctlOn !== false, String(cfg.rigctlPort || DEFAULT_RIGCTL_PORT)],
  });
  const flrig = serviceSection({
    on: check('setFlrigOn', tx('set.flrigOn')),
    field: portField('setFlrigPort', DEFAULT_FLRIG_PORT),
    status: statusLine('flrigStatus'),
    data: flrigData,
    topic: 'flrig',
    line: () => rigctlLine(page.flrig),
    fill: (cfg) => [cfg.flrigOn === true, String(cfg.flrigPort || DEFAULT_FLRIG_PORT)],
  });
  const el = group(tx('set.sharing'),
    ...rigctl.els(tx('set.port')),
    richNote('set.rigctlNote', { radio: h('b', { text: 'Hamlib NET rigctl' }), addr: h('code', { text: '127.0.0.1:4532' }) }),
    ...flrig.els(tx('set.port')),
    richNote('set.flrigNote', { radio: h('b', { text: 'FLRig FLRig' }), addr: h('code', { text: '127.0.0.1:12345' }) }));
  function fill(cfg) {
    for (const section of [rigctl, flrig]) {
      section.fill(cfg);
      section.draw();
    }
  }
  return { el, fill };
}

function virtualPortGroup() {
  const vcatPort = h('input', { type: 'text', id: 'setVcatPort', spellcheck: 'false', autocomplete: 'off' });
  const vcat = serviceSection({
    on: check('setVcatOn', tx('set.vcatOn')),
    field: vcatPort,
    status: statusLine('vcatStatus'),
    data: vcatData,
    topic: 'vcat',
    line: () => vcatLine(page.vcat),
    // The path in force, to copy into the other program; the field stays empty for the default.
    drawn: () => bindText(vcatPort, page.vcat?.path || tx('set.vcatPair'), 'placeholder'),
    fill: (cfg) => [!!cfg.vcatOn, cfg.vcatPort || ''],
  });
  const el = group(tx('set.vcat'),
    ...vcat.els(tx('set.path')),
    richNote('set.vcatNote', { model: h('b', { text: 'Yaesu FT-710' }) }));
  function fill(cfg) {
    vcat.fill(cfg);
    vcat.draw();
  }
  return { el, fill };
}

const helpGroup = () => group(tx('set.shortcuts'),
  h('dl', { id: 'keyHelp', class: 'key-help' }, SHORTCUT_HELP.map(([k, help]) => [h('dt', { text: k }), h('dd', { text: help })])));

// The page's language, kept with the page's other settings and applied at once.
function languageRow() {
  const choice = select('set-language', LANGUAGES.map((v) => [v, LANGUAGE_NAMES[v]]));
  for (const option of choice.options) if (option.value) option.lang = option.value;
  choice.addEventListener('change', () => setUI('language', choice.value));
  onUI('language', (ui) => { choice.value = ui.language; });
  const el = row(tx('set.language'), choice);
  el.id = 'languageRow';
  return { el, fill: () => { choice.value = page.ui.language || ''; } };
}

// The owner's plate beside the title, the about line and the terms at the foot.
function aboutLines() {
  const plate = h('span', { id: 'ownerPlate', class: 'owner-plate' });
  const about = h('p', { id: 'aboutLine', class: 'about' });
  const els = [
    about,
    h('p', { class: 'small', text: tx('set.terms') }),
    h('p', { class: 'small', text: tx('set.thanks') }),
  ];
  function fill(cfg) {
    plate.replaceChildren(ownerPlate(page.version), h('b', { text: CALLSIGN }));
    bindText(about, () => aboutLine(page.version, CALLSIGN, cfg.configDir));
  }
  return { plate, els, fill };
}

export function createSettingsDialog(frame) {
  const sendConfig = () => sendData(configData({ lib: spectrum.lib.value, offset: spectrum.offset.value,
    txTimeout: safety.txTimeout.value, rts: safety.rts.checked, dtr: safety.dtr.checked,
    autoConnect: safety.autoConnect.checked }));
  const spectrum = spectrumGroup(sendConfig);
  const safety = safetyGroup();
  const sharing = sharingGroup();
  const virtualPort = virtualPortGroup();
  const about = aboutLines();
  for (const el of [spectrum.lib, spectrum.offset, safety.txTimeout, safety.rts, safety.dtr, safety.autoConnect]) {
    el.addEventListener('change', sendConfig);
  }

  const language = languageRow();
  const el = shell('dlgSettings', tx('set.title'), [
    language.el, spectrum.el, safety.el, sharing.el, virtualPort.el, helpGroup(),
    ...about.els,
  ], [key('settingsClose', tx('dlg.close'), () => frame.close(), { primary: true })], { wide: true, beside: about.plate });

  const fill = () => {
    const cfg = page.cfg || {};
    for (const section of [language, spectrum, safety, sharing, virtualPort, about]) section.fill(cfg);
  };
  return { el, onOpen: fill };
}
