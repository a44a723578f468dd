'use strict';
// The addon offers one method per export from the header's declarations; the
// package's own methods (lib/index.js) are written by hand. An export added
// to the header fails here until lib/index.js calls its method.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadAddon } = require('../lib/native');

const addonMethods = Object.keys(loadAddon()).sort();
const source = fs.readFileSync(path.join(__dirname, '..', 'lib', 'index.js'), 'utf8');
const called = [...new Set([...source.matchAll(/\bnative\.(\w+)/g)].map((match) => match[1]))].sort();

test('lib/index.js calls every method of the addon, and only those', () => {
  assert.ok(addonMethods.includes('signIn') && addonMethods.includes('load'), addonMethods.join(', '));
  assert.deepEqual(called, addonMethods);
});
