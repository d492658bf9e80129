// The page, its tests and the benchmarks: ESLint's recommended rules, checked by the test command.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none', ignoreRestSiblings: true }],
      'no-empty': ['error', { allowEmptyCatch: true }],
      eqeqeq: ['error', 'smart'],
      'prefer-const': 'error',
      'no-var': 'error',
    },
  },
  {
    files: ['web/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser, ...globals.worker } },
  },
  {
    // Rules and numbers only: these modules run under node and in the drawing worker as they are.
    files: ['web/js/core/**/*.js'],
    rules: {
      'no-restricted-globals': ['error', 'document', 'window', 'navigator', 'location', 'localStorage',
        'sessionStorage', 'requestAnimationFrame'],
    },
  },
  {
    // Node scripts that also hand functions to the browser (page.evaluate).
    files: ['tests/**/*.mjs', 'bench/**/*.mjs', 'eslint.config.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
