'use strict';
// Arguments that the library would receive as something else (a number as
// text, a text cut at NUL, a lone surrogate turned into U+FFFD, an integer
// wrapped into C's int) are refused before anything is sent, as are
// listeners that could never be called.

const test = require('node:test');

const TIMEOUT = { timeout: 15_000 };  // a hang fails the test instead of the run
const assert = require('node:assert/strict');
const kit = require('./kit');

const { nx } = kit;
const PARAMS = { appId: '10086', scope: 'openid' };

test.beforeEach(() => kit.reset());
test.afterEach(() => nx.uninit());

function isArgumentError(message) {
  return (error) => error instanceof nx.NxAccountError && error.kind === 'argument' && error.code === null &&
    message.test(error.message);
}

const cyclic = {};
cyclic.self = cyclic;

const NOT_TEXT = [5, 0, true, false, {}, [], ['10086'], 10086n, Symbol('id'), () => '10086'];
const NOT_SENDABLE = [
  ['a\0INJECTED', /holds a NUL character/],
  ['\0', /holds a NUL character/],
  ['\uD800', /holds a lone surrogate/],
  ['x\uDC00', /holds a lone surrogate/],
  ['\uDC00\uD800', /holds a lone surrogate/],
];
const NOT_C_INT = [2 ** 32 + 1, 2 ** 31, -(2 ** 31) - 1, 1.5, -0.5, NaN, Infinity, -Infinity, '1', null, undefined, 1n];

test('sign-ins refuse parameters and options that would not arrive as given', TIMEOUT, async () => {
  kit.service({});
  const cases = [
    ...NOT_TEXT.flatMap((value) => [
      [{ ...PARAMS, appId: value }, undefined, /appId must be a string/],
      [{ ...PARAMS, scope: value }, undefined, /scope must be a string/],
    ]),
    ...NOT_SENDABLE.flatMap(([text, message]) => [
      [{ ...PARAMS, appId: text }, undefined, message],
      [{ ...PARAMS, scope: text }, undefined, message],
      [{ ...PARAMS, extendedParams: `{"display":"${text}"}` }, undefined, message],
    ]),
    [{ ...PARAMS, extendedParams: 7 }, undefined, /extendedParams must be JSON text or an object/],
    [{ ...PARAMS, extendedParams: { display: 'x\uD800' } }, undefined, /extendedParams holds a lone surrogate/],
    [{ ...PARAMS, extendedParams: { '\uDC00': 'popup' } }, undefined, /extendedParams holds a lone surrogate/],
    [{ ...PARAMS, extendedParams: { list: ['\uD800'] } }, undefined, /extendedParams holds a lone surrogate/],
    [{ ...PARAMS, extendedParams: cyclic }, undefined, /extendedParams cannot be sent as JSON/],
    [{ ...PARAMS, extendedParams: { n: 1n } }, undefined, /extendedParams cannot be sent as JSON/],
    [null, undefined, /params must be an object/],
    [['10086', 'openid'], undefined, /params must be an object/],
    ['10086', undefined, /params must be an object/],
    [PARAMS, null, /options must be an object/],
    [PARAMS, { signal: {} }, /options.signal must be an AbortSignal/],
    [PARAMS, { signal: { aborted: false, addEventListener() {} } }, /options.signal must be an AbortSignal/],
    ...[-1, 2 ** 31, NaN, Infinity, '500', {}].map((timeout) => [PARAMS, { timeout }, /options.timeout must be a number/]),
  ];
  for (const kind of ['signIn', 'accountPickerSignIn', 'silentSignIn']) {
    for (const [params, options, message] of cases) {
      await assert.rejects(nx[kind](params, options), isArgumentError(message), `${kind}(${String(params?.appId)}, ${message})`);
    }
  }
  assert.deepEqual(kit.requests(), [], 'nothing was sent');
});

test('the other exports refuse texts, JSON and integers that would not arrive as given', TIMEOUT, () => {
  kit.service({});
  const textCalls = [
    ['hasAccountChanged', (value) => nx.hasAccountChanged(value), /userId/],
    ['isSupportAccount', (value) => nx.isSupportAccount(value), /countryCode/],
    ['openRealNameInfo appId', (value) => nx.openRealNameInfo(value, 'editor'), /appId/],
    ['openRealNameInfo sourceApp', (value) => nx.openRealNameInfo('10086', value), /sourceApp/],
  ];
  const jsonCalls = [
    ['openAccountCenter', (value) => nx.openAccountCenter(value), /exParam/],
    ['setLogoutEnable', (value) => nx.setLogoutEnable(value), /param/],
  ];
  const cases = [
    ...textCalls.flatMap(([name, call, argument]) => [
      ...NOT_TEXT.map((value) => [name, () => call(value), argument, /must be a string/]),
      ...NOT_SENDABLE.map(([text, message]) => [name, () => call(text), argument, message]),
    ]),
    ...jsonCalls.flatMap(([name, call, argument]) => [
      ...[5, true, 10086n].map((value) => [name, () => call(value), argument, /must be JSON text or an object/]),
      [name, () => call(cyclic), argument, /cannot be sent as JSON/],
      [name, () => call({ tab: '\uD800' }), argument, /holds a lone surrogate/],
      ...NOT_SENDABLE.map(([text, message]) => [name, () => call(`{"tab":"${text}"}`), argument, message]),
    ]),
    ...NOT_C_INT.map((value) => ['verifyPassword', () => nx.verifyPassword(value), /checkType/,
      /must be an integer from -2147483648 to 2147483647/]),
  ];
  for (const [name, call, argument, message] of cases) {
    assert.throws(call, (error) => isArgumentError(message)(error) && argument.test(error.message), `${name}: ${message}`);
  }
  assert.deepEqual(kit.requests(), [], 'nothing was sent');
});

test('texts and integers at the edges of what the library takes are sent as given', TIMEOUT, async () => {
  kit.service({ accountInfo: { userId: '7310245' } });
  const emoji = 'app-\u{1F600}';  // a surrogate pair: one character, four bytes of UTF-8
  await nx.signIn({ appId: emoji, scope: 'openid', extendedParams: { note: 'a\0b', [emoji]: emoji } });
  const [request] = kit.requests();
  assert.equal(request.body.appId, emoji);
  assert.equal(request.body.note, 'a\0b', 'in an object NUL is sent as an escape, and arrives');
  assert.equal(request.body[emoji], emoji);
  // The library's own refusal of a kind other than 0 and 1, not this package's.
  for (const checkType of [2 ** 31 - 1, -(2 ** 31)]) assert.equal(nx.verifyPassword(checkType), 5, String(checkType));
  nx.verifyPassword(1);
  assert.deepEqual(kit.requests().slice(1).map(({ body }) => body.chkPwdType), [1]);
});

test('a listener for an event that never comes, or one that is not a function, is refused when added', TIMEOUT, () => {
  const methods = ['on', 'addListener', 'once', 'prependListener', 'prependOnceListener'];
  const cases = [
    ['accountCentreClosed', () => {}, /no event accountCentreClosed/],
    ['error', () => {}, /no event error/],
    [1, () => {}, /no event 1/],
    [Symbol('loggedIn'), () => {}, /no event Symbol\(loggedIn\)/],
    ['loggedIn', 5, /the listener must be a function/],
    ['notification', 'console.log', /the listener must be a function/],
    ['accountCenterClosed', undefined, /the listener must be a function/],
  ];
  for (const method of methods) {
    for (const [name, listener, message] of cases) {
      assert.throws(() => nx.events[method](name, listener), isArgumentError(message), `${method}(${String(name)})`);
    }
  }
  for (const name of ['accountCenterClosed', 'loggedIn', 'notification', 'passwordVerifyResult']) {
    assert.equal(nx.events.listenerCount(name), 0, `no listener was added for ${name}`);
  }
  const listener = () => {};
  nx.events.on('accountCenterClosed', listener);
  assert.equal(nx.events.listenerCount('accountCenterClosed'), 1);
  nx.events.off('accountCenterClosed', listener);
});
