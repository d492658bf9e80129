// A short line at the bottom of the window that goes away by itself.
import { h } from './dom.js';

let toastEl = null;
let toastTimer = null;

export function toast(text, ms = 2600) {
  if (!toastEl) {
    toastEl = h('div', { class: 'toast', role: 'status' });
    document.body.append(toastEl);
  }
  toastEl.textContent = text;
  toastEl.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => toastEl.classList.remove('show'), ms);
}
