// The documents name files that exist: every backquoted repository path in README.md,
// ARCHITECTURE.md, CONTRIBUTING.md and docs/*.md is a file or folder of the checkout, so a moved
// file leaves no stale name behind.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';

const ROOT = new URL('../../', import.meta.url).pathname;

// The checkout's files, tracked or new, without what git ignores (build trees, node_modules).
const FILES = execFileSync('git', ['ls-files', '--cached', '--others', '--exclude-standard', '-z'], { cwd: ROOT })
  .toString().split('\0').filter(Boolean);

// Words of backquoted spans outside fenced blocks that begin with one of the checkout's own
// top-level names and go on with a "/": "`node bench/page_bench.mjs [s]`" gives the script,
// "`build/tavrin710`" and "`http_server.h/.cpp`" give nothing.
function pathsIn(markdown, topLevel) {
  const prose = markdown.replace(/^```[^\n]*\n[\s\S]*?^```/gm, '');
  const out = [];
  for (const [, span] of prose.matchAll(/`([^`\n]+)`/g)) {
    for (const word of span.split(/\s+/)) {
      const m = /^([.\w-]+)\/[\w./<>*-]*$/.exec(word);
      if (m && topLevel.has(m[1])) out.push(word);
    }
  }
  return out;
}

// A documented path as a pattern over the checkout's file names: "*" within a name, "<name>"
// for one whole name; a folder is there when a file is below it.
function exists(doc, files) {
  const body = doc.replace(/\/$/, '').split('/').map((seg) => (/^<[^>]+>$/.test(seg) ? '[^/]+'
    : seg.split('*').map((s) => s.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('[^/]*'))).join('/');
  const re = new RegExp(`^${body}(/|$)`);
  return files.some((f) => re.test(f));
}

describe('paths named in the documents', () => {
  const topLevel = new Set(FILES.map((f) => f.split('/')[0]).filter((n) => FILES.some((f) => f.startsWith(n + '/'))));

  it('takes the repository paths out of backquotes and nothing else', () => {
    const cases = [
      ['see `src/app/app.cpp` and `web/js/`', ['src/app/app.cpp', 'web/js/']],
      ['`node bench/page_bench.mjs [seconds]`', ['bench/page_bench.mjs']],
      ['`build/bench/engine_bench`, `http_server.h/.cpp`, `/usr/bin/tavrin710`, `~/.config`', []],
      ['`tests/fuzz/corpus/<target>/` and `src/app/app.*`', ['tests/fuzz/corpus/<target>/', 'src/app/app.*']],
      ['```\n`src/in/a/block.cpp`\n```\nafter `docs/protocol.md`', ['docs/protocol.md']],
      ['plain src/not/quoted.cpp', []],
    ];
    for (const [text, want] of cases) assert.deepEqual(pathsIn(text, topLevel), want, text);
  });

  it('reads a documented pattern against the files', () => {
    const files = ['src/app/app.cpp', 'src/app/app.h', 'tests/fuzz/corpus/page/seed1'];
    const cases = [['src/app/app.*', true], ['src/app/', true], ['src/ap', false], ['tests/fuzz/corpus/<target>/', true],
      ['src/app/app.cc', false], ['src/app/app.cpp/x', false]];
    for (const [doc, want] of cases) assert.equal(exists(doc, files), want, doc);
  });

  it('finds every backquoted path of the documents in the checkout', () => {
    const docs = ['README.md', 'ARCHITECTURE.md', 'CONTRIBUTING.md',
      ...readdirSync(path.join(ROOT, 'docs')).filter((f) => f.endsWith('.md')).map((f) => 'docs/' + f)];
    let seen = 0;
    const missing = [];
    for (const doc of docs) {
      for (const p of pathsIn(readFileSync(path.join(ROOT, doc), 'utf8'), topLevel)) {
        seen++;
        if (!exists(p, FILES)) missing.push(`${doc}: ${p}`);
      }
    }
    assert.ok(seen > 40, `paths found in the documents: ${seen}`);
    assert.deepEqual(missing, []);
  });
});
