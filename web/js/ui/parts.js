// The page's mounted parts, as start() mounts them. The spectrum and the meter answer with an
// object of optional operations; before they are mounted they answer nothing.
export const parts = {
  spectrum: {},
  meter: {},
  notices: null,
  measurements: null,
};

export function scopeOpt(opts) {
  parts.spectrum.setOptions?.(opts);
}
