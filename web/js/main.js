// The page's start: importing it does nothing; start() builds the page, in order, once, on the
// document index.html has laid out, then opens the socket.
import { page, onUI, listen } from './core/store.js';
import { UI_DEFAULTS } from './core/ui_settings.js';
import { bindVfoKeys } from './ui/controls.js';
import { fitToWindow } from './ui/stage.js';
import { toast } from './ui/toast.js';
import { parts, scopeOpt } from './ui/parts.js';
import { mountDisplays, followVfos, applyScale, applyFrameCap } from './ui/vfo_view.js';
import { buildScopeSelectors } from './ui/span_view.js';
import { buildSidePanel } from './ui/side_panel.js';
import { applyUI, bindSmDots, buildLedColors } from './ui/page_looks.js';
import { bindHeader } from './ui/header.js';
import { bindKeys } from './ui/key_bindings.js';
import { connect } from './ui/socket.js';
import { onMessage, onFrame } from './ui/messages.js';
import { mountSkins } from './ui/skin_view.js';
import { mountNotices } from './ui/notices.js';
import { mountMeasurements } from './scope/measure.js';
import { dialogs, loadDialogs } from './dialogs/dialog_loader.js';
import { bindStatic, applyLanguage } from './ui/texts_view.js';

let started = false;

export function start() {
  if (started) return;
  started = true;
  page.ui = { ...UI_DEFAULTS };
  bindStatic();
  fitToWindow();
  mountDisplays();
  followVfos();
  buildScopeSelectors();
  bindSmDots();
  bindHeader(applyUI);
  loadDialogs();
  parts.notices = mountNotices({
    spectrum: parts.spectrum,
    openDialog: (name) => dialogs.openDialog(name),
  });
  parts.measurements = mountMeasurements({
    spectrum: parts.spectrum,
    toast,
    scaleField: () => document.getElementById('set-scale'),
  });
  bindKeys();
  buildLedColors();
  buildSidePanel(applyUI);
  mountSkins({
    redrawMeter: () => parts.meter.redraw?.(),
    scope: scopeOpt,
    resizeScope: () => parts.spectrum.resize?.(),
  });
  bindVfoKeys();
  applyUI();
  onUI('scaleK', applyScale);
  onUI('smart', (ui) => scopeOpt({ smart: ui.smart !== false }));
  onUI('frameCap', applyFrameCap);
  onUI('language', (ui) => applyLanguage(ui.language));
  listen('language', (lang) => {
    parts.spectrum.setLanguage?.(lang);
    parts.meter.setLanguage?.(lang);
  });
  connect(onMessage, onFrame);
}
