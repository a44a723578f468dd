'use strict';
// The test kit for the package's tests: NxAccountSdk built against the kit
// (NXACCOUNT_TEST_LIB_DIR, default the repository's build/default/bin), and
// the kit's C control interface through the test addon.

const path = require('node:path');
const fs = require('node:fs');
const { libraryFileName } = require('../lib/find-library');

const libDir = path.resolve(process.env.NXACCOUNT_TEST_LIB_DIR ?? path.join(__dirname, '..', '..', '..', 'build', 'default', 'bin'));
const libraryPath = path.join(libDir, libraryFileName());
const kitPath = path.join(libDir, process.platform === 'win32' ? 'qvscore_base.dll' : 'libqvscore_base.so');
if (!fs.existsSync(libraryPath)) {
  throw new Error(`${libraryPath} is missing: build the default preset first (cmake --workflow --preset default)`);
}

const kit = require(path.join(__dirname, '..', 'build', 'nxtestkit.node'));
const nx = require('..');

nx.load({ libraryPath });
kit.open(kitPath);  // the kit that the library loaded already

const MSG = { LOGIN_STATUS: 786434, ACCESS_CODE: 6684673, SIGN_IN_PAGE_CLOSED: 6684675 };

function check(result, what) {
  if (result !== 0) throw new Error(`kit: ${what} failed: ${kit.lastError()}`);
}

// The next emission of an event of nx.events, its arguments as an array (one
// argument: itself). The timer keeps the process alive while it waits:
// without a waiting sign-in, the notifications' queue does not.
function nextEvent(name, timeoutMs = 5000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      nx.events.off(name, listener);
      reject(new Error(`no '${name}' event within ${timeoutMs} ms`));
    }, timeoutMs);
    function listener(...args) {
      clearTimeout(timer);
      resolve(args.length === 1 ? args[0] : args);
    }
    nx.events.once(name, listener);
  });
}

module.exports = {
  nextEvent,
  nx,
  libraryPath,
  MSG,
  reset: () => kit.reset(),
  service: (state) => check(kit.loadService(JSON.stringify(state)), 'loadService'),
  // The next answer: a sign-in answer with this account state.
  queueSignInState: (state) => check(kit.queueOk(kit.signInStateBody(state)), 'queueOk'),
  queueOk: (body) => check(kit.queueOk(JSON.stringify(body)), 'queueOk'),
  queueAnswer: (retCode, header, body) => check(kit.queueAnswer(retCode, header, body), 'queueAnswer'),
  queueNoAnswer: () => check(kit.queueNoAnswer(), 'queueNoAnswer'),
  setInitStatus: (status) => kit.setInitStatus(status),
  // Sends a broadcast on a thread of the kit and returns once the library
  // has handled it, notify callback included.
  deliver: (messageId, body) => check(kit.deliverBroadcast(kit.broadcast(messageId, JSON.stringify(body))), 'deliver'),
  waitForService: (ms = 5000) => check(kit.wait(ms), 'wait'),
  hasReceiver: () => kit.hasReceiver(),
  requests: () => JSON.parse(kit.requests()).map(({ header, body }) => ({ header: JSON.parse(header), body: JSON.parse(body) })),
};
