// The program's log as the page keeps it for the tools dialog's log view: the last lines only.
const LOG_LINES = 400;

export const logLines = [];

export function appendLog(line) {
  if (typeof line !== 'string') return;
  logLines.push(line);
  if (logLines.length > LOG_LINES) logLines.shift();
}

export function clearLog() {
  logLines.length = 0;
}
