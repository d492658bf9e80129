// Loads a page module by its name under web/js/, as the page's own imports resolve it, so tests
// share the module instances (one store) with the modules under test.
export function load(name) {
  return import(new URL('../../web/js/' + name + '.js', import.meta.url));
}
