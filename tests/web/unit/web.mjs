// The console's modules for Node's test runner. The page's scripts are ES modules named .js, as a
// browser takes them; Node reads them so only under a package.json that says so, which the web
// folder (served as it is) does not carry. So they are imported from a copy that has one.

import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const web = fileURLToPath(new URL('../../../web', import.meta.url));
const copy = mkdtempSync(join(tmpdir(), 'tvk-web-unit-'));
cpSync(web, copy, { recursive: true });
writeFileSync(join(copy, 'package.json'), '{"type": "module"}\n');
process.on('exit', () => rmSync(copy, { recursive: true, force: true }));

// The module `name` of the web folder ("draft.js", "panels/show.js").
export function load(name) {
  return import(pathToFileURL(join(copy, name)).href);
}

// A Storage (localStorage) in memory; `full` makes setItem throw as a full storage does.
export class MemoryStorage {
  constructor() {
    this.items = new Map();
    this.full = false;
  }

  getItem(key) {
    return this.items.has(key) ? this.items.get(key) : null;
  }

  setItem(key, value) {
    if (this.full) throw new Error('QuotaExceededError');
    this.items.set(key, String(value));
  }

  removeItem(key) {
    this.items.delete(key);
  }
}
