'use strict';
// Every notification type that the header names has one place in the
// package: NOTIFY_SIGNED_IN, the end of a waiting sign-in, or an event. A
// type added to the header fails here until lib/events.js gives it one.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadAddon } = require('../lib/native');
const { EVENT_NAMES, NOTIFY_SIGNED_IN, SIGN_IN_FAILURES } = require('../lib/events');

const addon = loadAddon();
// The header's own names, compiled into the addon: a value is a type when it has one.
const headerTypes = [];
for (let type = -65536; type <= 65536; type += 1) {
  if (addon.notifyName(type) !== 'unknown') headerTypes.push(type);
}

test('every type of the header is NOTIFY_SIGNED_IN, a sign-in failure or an event, and only one', () => {
  assert.ok(headerTypes.includes(NOTIFY_SIGNED_IN));
  for (const type of headerTypes) {
    const places = [type === NOTIFY_SIGNED_IN && 'NOTIFY_SIGNED_IN', SIGN_IN_FAILURES.has(type) && 'SIGN_IN_FAILURES',
      type in EVENT_NAMES && `EVENT_NAMES (${EVENT_NAMES[type]})`].filter(Boolean);
    assert.equal(places.length, 1, `${addon.notifyName(type)} (${type}) is in ${places.join(', ') || 'none'} ` +
      'of lib/events.js');
  }
});

test('the package routes no type that the header does not name', () => {
  for (const type of [...SIGN_IN_FAILURES, ...Object.keys(EVENT_NAMES).map(Number)]) {
    assert.ok(headerTypes.includes(type), `lib/events.js routes ${type}, which the header does not name`);
  }
});
