// Build settings of this station's page: change them here, nowhere else.

// Owner's call sign shown in the header strip (a placeholder until the owner sets his own).
export const CALLSIGN = 'N0CALL';

// Call-sign lookup site; the page opens CALLBOOK_URL + "/db/" + call sign.
export const CALLBOOK_URL = 'https://www.qrz.com';

// Grey-line map and DX clock.
export const GREYLINE_URL = 'https://www.timeanddate.com/worldclock/sunearth.html';
