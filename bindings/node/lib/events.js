'use strict';
// The library's notifications other than a sign-in's outcome, as events. A
// listener is checked when it is added: one for a name that is never
// emitted, or one that is not a function, would otherwise fail silently or
// only when a notification arrives.

const { EventEmitter } = require('node:events');
const { argumentError } = require('./errors');

// Every notification type of the header has one place (a test holds that):
// NOTIFY_SIGNED_IN, the end of a waiting sign-in, or an event.
const NOTIFY_SIGNED_IN = 1;  // the access code, or without one the event loggedIn
// Notifications that end a waiting sign-in besides the access code.
const SIGN_IN_FAILURES = new Set([-1, 2, 4, 5, 13]);
// Notification type -> event.
const EVENT_NAMES = {
  0: 'loginStatus3',
  3: 'loginStatus0',
  6: 'realNameAuth',
  7: 'realNameClosed',
  8: 'realNameStatus2',
  9: 'oobeLoginStatus1',
  10: 'passwordVerifyResult',
  11: 'accountCenterClosed',
  12: 'growUpResult',
};
// EventEmitter's own newListener and removeListener are emitted too.
const KNOWN_EVENTS = new Set([...Object.values(EVENT_NAMES), 'loggedIn', 'notification', 'newListener', 'removeListener']);

function checkListener(method, name, listener) {
  if (!KNOWN_EVENTS.has(name)) {
    throw argumentError(`events.${method}: no event ${String(name)}; the events are ${[...KNOWN_EVENTS].join(', ')}`);
  }
  if (typeof listener !== 'function') throw argumentError(`events.${method}: the listener must be a function`);
}

// Each of EventEmitter's ways of adding a listener, checked first.
class NxAccountEvents extends EventEmitter {}
for (const method of ['on', 'addListener', 'once', 'prependListener', 'prependOnceListener']) {
  NxAccountEvents.prototype[method] = function addChecked(name, listener) {
    checkListener(method, name, listener);
    return EventEmitter.prototype[method].call(this, name, listener);
  };
}

module.exports = { EVENT_NAMES, NOTIFY_SIGNED_IN, NxAccountEvents, SIGN_IN_FAILURES };
