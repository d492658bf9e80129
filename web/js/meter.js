// S-meter and transmit meters (filled in below).
export function mountMeter(container, store) {
  return { redraw() {}, rest() {} };
}
