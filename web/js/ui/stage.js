// The stage fitted to the window.
const $ = (id) => document.getElementById(id);

// The panel's smallest text is 12 px. Below 1600 px of window it would be drawn under 10 px, so
// the stage is laid out narrower instead of shrinking further (app.css folds it from the same
// width), down to the 1536 px that the folded panel needs; smaller windows scale that.
const STAGE_WIDTHS = [1536, 1920];
const MIN_SCALE = 10 / 12;

function fitStage() {
  const stage = $('stage');
  const width = Math.min(STAGE_WIDTHS[1], Math.max(STAGE_WIDTHS[0], window.innerWidth / MIN_SCALE));
  const scale = window.innerWidth / width;
  stage.style.transform = `scale(${scale})`;
  stage.style.width = width + 'px';
  stage.style.height = window.innerHeight / scale + 'px';
}

export function fitToWindow() {
  fitStage();
  for (const ms of [0, 250, 800]) setTimeout(fitStage, ms);
  window.addEventListener('resize', fitStage);
}
