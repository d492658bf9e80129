// Header of one binary spectrum frame from the server. No DOM here.

export const FRAME_BYTES = 878;
export const LEVELS = 850;
const FAMILIES = ['center', 'cursor', 'fix'];

// The frame's fields, or null for anything that is not a spectrum frame.
export function parseFrame(buf) {
  if (!(buf instanceof ArrayBuffer) || buf.byteLength < FRAME_BYTES) return null;
  const v = new DataView(buf);
  if (v.getUint8(0) !== 83) return null; // 'S'
  return {
    family: FAMILIES[v.getUint8(2)] || 'center',
    exact: (v.getUint8(3) & 1) === 1,
    lo: v.getUint32(8, true),
    hi: v.getUint32(12, true),
    vfo: v.getUint32(16, true),
    span: v.getUint8(24),
    mode: String.fromCharCode(v.getUint8(25)),
    levels: new Uint8Array(buf, 28, LEVELS),
  };
}
