'use strict';
// Every export other than the sign-ins, once, against the simulated
// service; the notifications that follow them as events.

const test = require('node:test');

const TIMEOUT = { timeout: 15_000 };  // a hang fails the test instead of the run
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const kit = require('./kit');

const { nx, MSG } = kit;

test.beforeEach(() => kit.reset());
test.afterEach(() => nx.uninit());

test('lifecycle: init, getServiceStatus, uninit', TIMEOUT, () => {
  kit.service({});
  assert.equal(nx.init(), 0);
  assert.equal(kit.hasReceiver(), true);
  assert.equal(nx.getServiceStatus(), 0);
  assert.equal(nx.uninit(), 0);
  assert.equal(kit.hasReceiver(), false);
  kit.setInitStatus(8);
  assert.equal(nx.init(), 12);
  assert.equal(nx.getServiceStatus(), 12);
});

test('account and service queries return values and throw on failures', TIMEOUT, () => {
  kit.service({ userId: 'u7310245', oauthDomain: `oauth.${'long'.repeat(100)}.example` });
  assert.equal(nx.isAccountLoggedIn(), true);
  assert.equal(nx.hasAccountChanged('u7310245'), 0);
  assert.equal(nx.hasAccountChanged('someoneElse'), 11);
  assert.equal(nx.getOAuthDomain(), `oauth.${'long'.repeat(100)}.example`, 'past the first buffer size');
  assert.equal(nx.isSupportAccount('de'), true);
  assert.equal(nx.isSupportAccount('ZZ'), false);
  assert.throws(() => nx.isSupportAccount('D'), { name: 'NxAccountError', kind: 'result', code: 5 });

  kit.service({ signedIn: false });
  assert.equal(nx.isAccountLoggedIn(), false);
  assert.equal(nx.hasAccountChanged('u7310245'), 2001);

  kit.queueNoAnswer();
  assert.throws(() => nx.isAccountLoggedIn(), { kind: 'result', code: -1, text: nx.resultText(-1) });
  kit.queueOk({ domain: '' });
  assert.throws(() => nx.getOAuthDomain(), { code: 9, codeName: 'SDK_ERR_FAILED' });
});

test('pages return their codes, and what the user does there comes as events', TIMEOUT, async () => {
  kit.service({ realNameStatus: 2, followUpDelayMs: 20 });
  const centerClosed = kit.nextEvent('accountCenterClosed');
  assert.equal(nx.openAccountCenter(), 0);
  await centerClosed;
  const centerClosedAgain = kit.nextEvent('accountCenterClosed');
  assert.equal(nx.openAccountCenter({ tab: 'security' }), 0);
  await centerClosedAgain;
  assert.equal(kit.requests().at(-1).body.exParam, '{"tab":"security"}');

  const status2 = kit.nextEvent('realNameStatus2');  // raised inside the call
  const verified = kit.nextEvent('realNameAuth');
  assert.equal(nx.openRealNameInfo('10086', 'launcher'), 0);
  await status2;
  await verified;
  assert.equal(nx.openRealNameInfo('10086', null), 5);

  const oobe = kit.nextEvent('oobeLoginStatus1');
  assert.equal(nx.openOOBELogin(), 0);
  await oobe;
});

test('password check and child growth pass the service\'s message', TIMEOUT, async () => {
  kit.service({ followUpDelayMs: 20 });
  const checked = kit.nextEvent('passwordVerifyResult');
  assert.equal(nx.verifyPassword(1), 0);
  assert.equal(await checked, '{"verifyResult":"passed"}');
  assert.equal(nx.verifyPassword(2), 5);

  const grownUp = kit.nextEvent('growUpResult');
  assert.equal(nx.openChildGrowUp(), 0);
  assert.equal(await grownUp, '{"guardianResult":"approved"}');

  kit.service({ vemiErrType: 70001 });
  assert.equal(nx.openChildGrowUp(), 70001, 'the service\'s own error type, untranslated');
});

test('logout restriction takes an object or JSON text', TIMEOUT, () => {
  kit.service({});
  assert.equal(nx.setLogoutEnable({ name: 'Editor', description: 'unsaved work' }), 9, 'before init');
  assert.equal(nx.init(), 0);
  assert.equal(nx.setLogoutEnable({ name: 'Editor', description: 'unsaved work' }), 0);
  assert.equal(kit.requests().at(-1).body.name, 'Editor');
  assert.equal(nx.setLogoutEnable('not json'), 5);
});

test('login status broadcasts come as events', TIMEOUT, async () => {
  assert.equal(nx.init(), 0);
  const cases = [
    { status: 3, event: 'loginStatus3' },
    { status: 0, event: 'loginStatus0' },
    { status: 1, event: 'loggedIn' },  // no sign-in waits
  ];
  for (const { status, event } of cases) {
    const emitted = kit.nextEvent(event);
    const notification = kit.nextEvent('notification');
    kit.deliver(MSG.LOGIN_STATUS, { status });
    await emitted;
    assert.equal((await notification).name, nx.notifyName({ loginStatus3: 0, loginStatus0: 3, loggedIn: 1 }[event]));
  }
});

test('a listener that throws is an uncaught exception, and the other events still come', TIMEOUT, () => {
  // In a process of its own, its service set up by the kit's NXTESTKIT_SCENARIO.
  const script = `
    const nx = require(${JSON.stringify(path.join(__dirname, '..'))});
    nx.load({ libraryPath: ${JSON.stringify(kit.libraryPath)} });
    process.on('uncaughtException', (error) => console.log('uncaught', error.message));
    nx.events.on('accountCenterClosed', () => { throw new Error('listener bug'); });
    const keepAlive = setTimeout(() => console.log('no notification'), 5000);
    nx.events.on('notification', ({ name }) => { console.log('notification', name); clearTimeout(keepAlive); nx.uninit(); });
    console.log('opened', nx.openAccountCenter());`;
  const scenario = path.join(__dirname, '..', '..', '..', 'testkit', 'scenarios', 'account-center.json');
  const output = execFileSync(process.execPath, ['-e', script], {
    env: { ...process.env, NXTESTKIT_SCENARIO: scenario }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
  });
  assert.deepEqual(output.trim().split('\n'), ['opened 0', 'notification NOTIFY_ACCOUNT_CENTER_CLOSED', 'uncaught listener bug']);
});

test('the other exports throw kind argument for arguments of the wrong type, and call nothing', TIMEOUT, () => {
  kit.service({});
  const cases = [
    [() => nx.hasAccountChanged(7310245), /userId must be a string/],
    [() => nx.isSupportAccount(86), /countryCode must be a string/],
    [() => nx.openRealNameInfo(10086, 'editor'), /appId must be a string/],
    [() => nx.openRealNameInfo('10086', {}), /sourceApp must be a string/],
    [() => nx.openAccountCenter(7), /exParam must be JSON text or an object/],
    [() => nx.setLogoutEnable(false), /param must be JSON text or an object/],
    [() => nx.verifyPassword('1'), /checkType must be an integer/],
  ];
  for (const [call, message] of cases) {
    assert.throws(call, (error) => error.name === 'NxAccountError' && error.kind === 'argument' &&
      error.code === null && message.test(error.message), String(call));
  }
  assert.deepEqual(kit.requests(), []);
});
