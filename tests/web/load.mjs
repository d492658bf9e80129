// Page modules import each other with a fixed version query; tests must use the same one so
// they share the module instances (one store) with the modules under test.
const VERSION = '?v=202611052054';

export function load(name) {
  return import(new URL('../../web/js/' + name + '.js' + VERSION, import.meta.url));
}
