'use strict';
// Sign-in promises against the test kit: the access code at once or after a
// login, every way a waiting sign-in ends, and the waits that the
// application ends itself.

const test = require('node:test');

const TIMEOUT = { timeout: 15_000 };  // a hang fails the test instead of the run
const assert = require('node:assert/strict');
const kit = require('./kit');

const { nx, MSG } = kit;
const PARAMS = { appId: '10086', scope: 'openid' };
const DEFAULT_CODE = 'NXAC7F3E9B2D41C8A605';

function signInRequests() {
  return kit.requests().filter((request) => request.header.api_name.endsWith('SignIn'));
}

// A sign-in that the library keeps for later: the next answer says "log in first".
function pendingSignIn(params = PARAMS, options = {}, kind = 'signIn') {
  kit.queueSignInState(1);
  return nx[kind](params, options);
}

function login() {
  kit.deliver(MSG.LOGIN_STATUS, { status: 1 });
}

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('the sign-in did not fail');
}

test.beforeEach(() => kit.reset());
test.afterEach(() => nx.uninit());

test('the access code at once resolves with it and the account information', TIMEOUT, async () => {
  kit.service({ accountInfo: { userId: '7310245' } });
  assert.deepEqual(await nx.signIn(PARAMS), { accessCode: DEFAULT_CODE, accountInfo: { userId: '7310245' } });
  assert.deepEqual(await nx.silentSignIn(PARAMS), { accessCode: DEFAULT_CODE, accountInfo: { userId: '7310245' } });
  assert.deepEqual((await nx.accountPickerSignIn(PARAMS)).accountInfo, { userId: '7310245', accountAttr: '0' });
  assert.deepEqual(signInRequests().map((request) => request.header.api_name),
    ['Account.SignIn', 'Account.SilentSignIn', 'Account.AccountPickerSignIn']);
});

test('a sign-in that needs a login resolves when the user has logged in', TIMEOUT, async () => {
  kit.service({ signedIn: false, accessCode: 'NXAC-AFTER-LOGIN', followUpDelayMs: 200 });
  const result = await nx.signIn({ ...PARAMS, extendedParams: { display: 'popup' } });
  assert.deepEqual(result, { accessCode: 'NXAC-AFTER-LOGIN', accountInfo: null });
  const [first, again] = signInRequests();
  assert.equal(again.body.appId, '10086');
  assert.equal(again.body.display, 'popup', 'the re-request carries the kept parameters');
  assert.equal(first.body.display, 'popup');
});

test('a waiting sign-in rejects with the notification that ends it', TIMEOUT, async (t) => {
  const cases = [
    { name: 'page closed', code: 2, codeName: 'NOTIFY_SIGN_IN_CLOSED', end: () => kit.deliver(MSG.SIGN_IN_PAGE_CLOSED, {}) },
    {
      name: 're-request refused with account state 4', code: 13, codeName: 'NOTIFY_AUTH_CODE_STATE_4',
      end: () => { kit.queueSignInState(4); login(); },
    },
    {
      name: 're-request with an unknown account state', code: -1, codeName: 'NOTIFY_SIGN_IN_ERROR',
      end: () => { kit.queueSignInState(9); login(); },
    },
    { name: 'access code error 7', code: 4, codeName: 'NOTIFY_AUTH_CODE_ERROR_7', end: () => kit.deliver(MSG.ACCESS_CODE, { errorCode: 7, accessCode: '' }) },
    { name: 'access code error 8', code: 5, codeName: 'NOTIFY_AUTH_CODE_ERROR_8', end: () => kit.deliver(MSG.ACCESS_CODE, { errorCode: 8, accessCode: '' }) },
  ];
  for (const { name, code, codeName, end } of cases) {
    await t.test(name, async () => {
      kit.reset();
      const signIn = pendingSignIn();
      end();
      const error = await rejection(signIn);
      assert.ok(error instanceof nx.NxAccountError);
      assert.equal(error.kind, 'notification');
      assert.equal(error.code, code);
      assert.equal(error.codeName, codeName);
      assert.equal(error.text, nx.notificationText(code));
      assert.match(error.message, new RegExp(`\\(${codeName}, ${code}\\)$`));
    });
  }
});

test('an access code broadcast ends a waiting sign-in too', TIMEOUT, async () => {
  const signIn = pendingSignIn();
  kit.deliver(MSG.ACCESS_CODE, { accessCode: 'NXAC-BY-BROADCAST', exMsg: '{"b":2,"a":1}' });
  assert.deepEqual(await signIn, { accessCode: 'NXAC-BY-BROADCAST', accountInfo: { a: 1, b: 2 } });
});

test('a failing sign-in export rejects with its result code and text', TIMEOUT, async (t) => {
  const cases = [
    { name: 'account state 2', code: 7, prepare: () => kit.queueSignInState(2) },
    { name: 'account state 6', code: 1301, prepare: () => kit.queueSignInState(6) },
    { name: 'unknown account state', code: 8, prepare: () => kit.queueSignInState(42) },
    { name: 'no scope', code: 5, params: { appId: '10086' }, prepare: () => {} },
    { name: 'no answer', code: -1, prepare: () => kit.queueNoAnswer() },
    { name: 'base-library error', code: 13, prepare: () => kit.queueAnswer(907135003, '{"error_code":"0"}', '{}') },
    { name: 'base library refuses to start', code: 12, prepare: () => kit.setInitStatus(8) },
  ];
  for (const { name, code, params = PARAMS, prepare } of cases) {
    await t.test(name, async () => {
      kit.reset();
      nx.uninit();
      prepare();
      const error = await rejection(nx.signIn(params));
      assert.equal(error.kind, 'result');
      assert.equal(error.code, code);
      assert.equal(error.codeName, nx.resultName(code));
      assert.equal(error.text, nx.resultText(code));
    });
  }
  assert.notEqual(nx.resultText(13), nx.resultText(5), 'each code has its own text');
});

test('the application ends a wait with a timeout or an AbortSignal; the service keeps its page', TIMEOUT, async () => {
  const timedOut = await rejection(pendingSignIn(PARAMS, { timeout: 50 }));
  assert.equal(timedOut.name, 'TimeoutError');

  const controller = new AbortController();
  const aborted = pendingSignIn(PARAMS, { signal: controller.signal });
  controller.abort();
  assert.equal((await rejection(aborted)).name, 'AbortError');

  await assert.rejects(nx.signIn(PARAMS, { signal: AbortSignal.abort() }), { name: 'AbortError' });
  assert.equal(signInRequests().length, 2, 'an aborted signal sends nothing');

  // The library still keeps the sign-in: a later login resumes it, and with
  // nobody waiting the code comes as a plain notification.
  const notification = kit.nextEvent('notification');
  kit.queueOk({ messageId: MSG.ACCESS_CODE, errorCode: 0, accessCode: 'NXAC-LATE' });
  login();
  assert.deepEqual(await notification, { type: 1, name: 'NOTIFY_SIGNED_IN', data: 'NXAC-LATE', data2: 'null' });
});

test('two sign-ins for the same request both resolve with the one code', TIMEOUT, async () => {
  const first = pendingSignIn();
  const second = pendingSignIn();
  kit.queueOk({ messageId: MSG.ACCESS_CODE, errorCode: 0, accessCode: 'NXAC-SHARED' });
  login();
  const results = await Promise.all([first, second]);
  assert.deepEqual(results.map((r) => r.accessCode), ['NXAC-SHARED', 'NXAC-SHARED']);
});

test('a later sign-in with other parameters supersedes a waiting one', TIMEOUT, async () => {
  const first = pendingSignIn({ appId: '10086', scope: 'openid' });
  const second = pendingSignIn({ appId: '20017', scope: 'openid profile' });
  const error = await rejection(first);
  assert.equal(error.kind, 'superseded');
  kit.queueOk({ messageId: MSG.ACCESS_CODE, errorCode: 0, accessCode: 'NXAC-SECOND' });
  login();
  assert.equal((await second).accessCode, 'NXAC-SECOND');
  assert.equal(signInRequests().at(-1).body.appId, '20017', 'the library resumed the later one');
});

test('the callback crosses to the JS thread while the event loop is busy', TIMEOUT, async () => {
  const signIn = pendingSignIn();
  kit.queueOk({ messageId: MSG.ACCESS_CODE, errorCode: 0, accessCode: 'NXAC-WHILE-BUSY', exMsg: '{"n":1}' });
  // Synchronous from here: the login's notification arrives on the kit's
  // thread, and the broadcast's delivery ends without waiting for this thread.
  login();
  kit.deliver(MSG.LOGIN_STATUS, { status: 3 });
  const busyUntil = Date.now() + 200;
  while (Date.now() < busyUntil) { /* the event loop is busy */ }
  const loginStatus3 = kit.nextEvent('loginStatus3');
  assert.deepEqual(await signIn, { accessCode: 'NXAC-WHILE-BUSY', accountInfo: { n: 1 } });
  await loginStatus3;
});

test('uninit while a sign-in waits rejects it at once', TIMEOUT, async () => {
  const signIn = pendingSignIn();
  assert.equal(nx.uninit(), 0);
  const error = await rejection(signIn);
  assert.equal(error.kind, 'stopped');
  assert.equal(error.code, null);
  assert.equal(kit.hasReceiver(), false);
});

test('a sign-in with arguments of the wrong type rejects with kind argument and sends nothing', TIMEOUT, async () => {
  kit.service({});
  const cases = [
    [null, /params must be an object/],
    [5, /params must be an object/],
    ['10086', /params must be an object/],
    [{ appId: 5, scope: 'openid' }, /appId must be a string/],
    [{ appId: '10086', scope: ['openid'] }, /scope must be a string/],
    [{ ...PARAMS, extendedParams: 7 }, /extendedParams must be JSON text or an object/],
    [{ ...PARAMS, extendedParams: true }, /extendedParams must be JSON text or an object/],
  ];
  for (const kind of ['signIn', 'accountPickerSignIn', 'silentSignIn']) {
    for (const [params, message] of cases) {
      const error = await rejection(nx[kind](params));
      assert.equal(error.name, 'NxAccountError', `${kind}(${JSON.stringify(params)})`);
      assert.equal(error.kind, 'argument');
      assert.equal(error.code, null);
      assert.match(error.message, message);
    }
  }
  assert.deepEqual(signInRequests(), []);
});
