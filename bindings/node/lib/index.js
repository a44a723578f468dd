'use strict';
// NxAccountSdk for Node.js and Electron's main process. Every export of the
// library is a plain function here; the three sign-ins return a Promise that
// settles whether the access code came at once (result 0) or later by
// notification 1, and the library's other notifications are events.

const path = require('node:path');
const { NxAccountError, LibraryNotFoundError, argumentError } = require('./errors');
const { libraryCandidates } = require('./find-library');
const { EVENT_NAMES, NOTIFY_SIGNED_IN, NxAccountEvents, SIGN_IN_FAILURES } = require('./events');
const { textArgument, jsonArgument, intArgument, objectArgument, signInOptions } = require('./arguments');

const native = require('./native').loadAddon();

const SDK_OK = 0;
const SDK_ERR_INIT = 3;
const SDK_NOT_SUPPORTED = 2;
const SDK_PENDING = 6;
const SDK_ACCT_NOT_LOGIN = 2001;
const SDK_ACCT_LOGGING_IN_FIT = 2009;
const SDK_ACCT_LOGGING_IN_NOT_FIT = 2010;

const SIGN_IN_KINDS = { signIn: 0, accountPickerSignIn: 1, silentSignIn: 2 };
const DOMAIN_BUFFER_SIZES = [256, 4096, 65536];

const events = new NxAccountEvents();
const waiters = new Set();
let libraryPath = null;

function resultError(code) {
  return new NxAccountError({
    kind: 'result', code, codeName: native.resultName(code), text: native.resultText(code),
  });
}

function notificationError(type) {
  return new NxAccountError({
    kind: 'notification', code: type, codeName: native.notifyName(type), text: native.notificationText(type),
  });
}

function parseAccountInfo(text) {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

function signInResult(accessCode, accountInfo) {
  return { accessCode, accountInfo: parseAccountInfo(accountInfo) };
}

function sameRequest(a, b) {
  return a.kind === b.kind && a.appId === b.appId && a.scope === b.scope && a.extendedParams === b.extendedParams;
}

// A sign-in waiting for its outcome by notification.
function addWaiter(waiter) {
  if (waiters.size === 0) native.keepAlive(true);  // a pending sign-in keeps the process alive
  waiters.add(waiter);
}

function removeWaiter(waiter) {
  if (!waiters.delete(waiter)) return false;
  waiter.cleanup();
  if (waiters.size === 0) native.keepAlive(false);
  return true;
}

function settle(waiter, outcome) {
  if (!removeWaiter(waiter)) return;
  if (outcome instanceof Error) {
    waiter.reject(outcome);
  } else {
    waiter.resolve(outcome);
  }
}

// Which waiting sign-ins a notification (numbered seq) ends. One numbered
// after a sign-in returned is its own. One that came while the call ran
// may belong to the sign-in that this call replaced; it is taken only when
// that one asked for the same.
function takesOutcome(waiter, seq) {
  if (seq <= waiter.seqBefore) return false;
  return seq > waiter.seqAfter || !waiter.replacedOther;
}

function onNotification({ type, data, data2, seq }) {
  const isCode = type === NOTIFY_SIGNED_IN && data !== null;
  if (isCode || SIGN_IN_FAILURES.has(type)) {
    const outcome = isCode ? signInResult(data, data2) : notificationError(type);
    for (const waiter of [...waiters]) {
      if (takesOutcome(waiter, seq)) settle(waiter, outcome);
    }
  }
  if (type === NOTIFY_SIGNED_IN && data === null) emit('loggedIn');
  const eventName = EVENT_NAMES[type];
  if (eventName === 'passwordVerifyResult' || eventName === 'growUpResult') {
    emit(eventName, data2 ?? '');
  } else if (eventName) {
    emit(eventName);
  }
  emit('notification', { type, name: native.notifyName(type), data, data2 });
}

// A listener that throws is an uncaught exception, as for any event, and
// the other events of the notification are still emitted.
function emit(name, ...args) {
  try {
    events.emit(name, ...args);
  } catch (error) {
    process.nextTick(() => {
      throw error;
    });
  }
}

function ensureLoaded() {
  if (libraryPath === null) load();
}

/**
 * Loads NxAccountSdk and registers this package's notify callback. Called
 * by the first function that needs the library; call it yourself to choose
 * the path. Returns the path that was loaded.
 */
function load(options = {}) {
  if (options === null || typeof options !== 'object') throw argumentError('load: options must be an object');
  if (options.libraryPath !== undefined &&
      (typeof options.libraryPath !== 'string' || options.libraryPath === '')) {
    throw argumentError('load: libraryPath must be a non-empty string');
  }
  if (libraryPath !== null) {
    if (options.libraryPath && path.resolve(options.libraryPath) !== libraryPath) {
      throw new Error(`nxaccount: loaded already from ${libraryPath}`);
    }
    return libraryPath;
  }
  const tried = libraryCandidates(options);
  try {
    libraryPath = native.load(tried, onNotification);
  } catch (error) {
    if (error.code === 'NXACCOUNT_LIBRARY_NOT_FOUND') throw new LibraryNotFoundError(error.message, tried);
    throw error;
  }
  return libraryPath;
}

function abortReason(signal) {
  return signal.reason ?? new DOMException('The sign-in was aborted', 'AbortError');
}

function signInRequest(call, kind, params) {
  objectArgument(call, 'params', params);
  return {
    kind,
    appId: textArgument(call, 'appId', params.appId),
    scope: textArgument(call, 'scope', params.scope),
    extendedParams: jsonArgument(call, 'extendedParams', params.extendedParams),
  };
}

function startSignIn(kind, params = {}, options = {}) {
  const call = Object.keys(SIGN_IN_KINDS)[kind];
  let request;
  let signal;
  let timeout;
  try {
    request = signInRequest(call, kind, params);
    ({ signal, timeout } = signInOptions(call, options));
  } catch (error) {
    return Promise.reject(error);
  }
  ensureLoaded();
  if (signal?.aborted) return Promise.reject(abortReason(signal));
  const sent = native.signIn(kind, request.appId, request.scope, request.extendedParams);
  if (sent.result === SDK_OK) return Promise.resolve(signInResult(sent.accessCode, sent.accountInfo));
  if (sent.result !== SDK_PENDING) return Promise.reject(resultError(sent.result));

  // The library keeps one pending sign-in: this one replaces any other.
  let replacedOther = false;
  for (const other of [...waiters]) {
    if (sameRequest(other, request)) continue;
    replacedOther = true;
    settle(other, new NxAccountError({
      kind: 'superseded',
      text: 'A later sign-in with other parameters is waiting for the login instead of this one',
    }));
  }
  return new Promise((resolve, reject) => {
    const waiter = {
      ...request, seqBefore: sent.seqBefore, seqAfter: sent.seqAfter, replacedOther, resolve, reject,
    };
    let timer = null;
    const onAbort = () => settle(waiter, abortReason(signal));
    waiter.cleanup = () => {
      if (timer !== null) clearTimeout(timer);
      signal?.removeEventListener('abort', onAbort);
    };
    addWaiter(waiter);
    signal?.addEventListener('abort', onAbort, { once: true });
    if (timeout !== undefined && timeout !== null) {
      timer = setTimeout(() => settle(waiter, new DOMException(
        `No sign-in outcome within ${timeout} ms`, 'TimeoutError')), timeout);
    }
  });
}

function init() {
  ensureLoaded();
  return native.init();
}

/** Stops the library; sign-ins still waiting reject with kind 'stopped'. */
function uninit() {
  ensureLoaded();
  const result = native.uninit();
  for (const waiter of [...waiters]) {
    settle(waiter, new NxAccountError({
      kind: 'stopped', text: 'uninit() was called while the sign-in waited for its outcome',
    }));
  }
  return result;
}

function isAccountLoggedIn() {
  ensureLoaded();
  const result = native.isAccountLoggedIn();
  if (result === SDK_OK) return true;
  if ([SDK_ACCT_NOT_LOGIN, SDK_ACCT_LOGGING_IN_FIT, SDK_ACCT_LOGGING_IN_NOT_FIT].includes(result)) return false;
  throw resultError(result);
}

function getOAuthDomain() {
  ensureLoaded();
  let result = SDK_ERR_INIT;
  // 3 also means "does not fit": ask again with a larger buffer.
  for (const size of DOMAIN_BUFFER_SIZES) {
    const call = native.getOAuthDomain(size);
    if (call.result === SDK_OK) return call.domain;
    result = call.result;
    if (result !== SDK_ERR_INIT) break;
  }
  throw resultError(result);
}

function isSupportAccount(countryCode) {
  const text = textArgument('isSupportAccount', 'countryCode', countryCode);
  ensureLoaded();
  const result = native.isSupportAccount(text);
  if (result === SDK_OK) return true;
  if (result === SDK_NOT_SUPPORTED) return false;
  throw resultError(result);
}

// check(...args) returns the arguments as sent, or throws before the
// library is loaded or called.
function withLibrary(call, check = () => []) {
  return (...args) => {
    const checked = check(...args);
    ensureLoaded();
    return call(...checked);
  };
}

module.exports = {
  load,
  get libraryPath() {
    return libraryPath;
  },
  events,
  init,
  uninit,
  getServiceStatus: withLibrary(() => native.getServiceStatus()),
  signIn: (params, options) => startSignIn(SIGN_IN_KINDS.signIn, params, options),
  accountPickerSignIn: (params, options) => startSignIn(SIGN_IN_KINDS.accountPickerSignIn, params, options),
  silentSignIn: (params, options) => startSignIn(SIGN_IN_KINDS.silentSignIn, params, options),
  isAccountLoggedIn,
  hasAccountChanged: withLibrary(native.hasAccountChanged,
    (userId) => [textArgument('hasAccountChanged', 'userId', userId)]),
  getOAuthDomain,
  isSupportAccount,
  openAccountCenter: withLibrary((...exParam) => (exParam.length === 0
    ? native.openAccountCenter() : native.openAccountCenterEx(...exParam)),
  (exParam) => (exParam === undefined ? [] : [jsonArgument('openAccountCenter', 'exParam', exParam)])),
  openRealNameInfo: withLibrary(native.openRealNameInfo, (appId, sourceApp) => [
    textArgument('openRealNameInfo', 'appId', appId), textArgument('openRealNameInfo', 'sourceApp', sourceApp)]),
  openOOBELogin: withLibrary(native.openOOBELogin),
  verifyPassword: withLibrary(native.verifyPassword,
    (checkType) => [intArgument('verifyPassword', 'checkType', checkType)]),
  openChildGrowUp: withLibrary(native.openChildGrowUp),
  setLogoutEnable: withLibrary(native.setLogoutEnable, (param) => [jsonArgument('setLogoutEnable', 'param', param)]),
  resultName: native.resultName,
  resultText: native.resultText,
  notifyName: native.notifyName,
  notificationText: native.notificationText,
  NxAccountError,
  LibraryNotFoundError,
};
