'use strict';
// Finding the library: an explicit path, the library the package carries,
// the platform's search, and the error that names what was looked for. Each
// load runs in a process of its own, since a process loads the library once,
// and in a copy of the package (package.json, lib/ and the addon) that carries a library
// only where a test puts one.

const test = require('node:test');

const TIMEOUT = { timeout: 15_000 };  // a hang fails the test instead of the run
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { libraryCandidates } = require('../lib/find-library');

const libDir = path.resolve(process.env.NXACCOUNT_TEST_LIB_DIR ?? path.join(__dirname, '..', '..', '..', 'build', 'default', 'bin'));

function packageCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nxaccount-load-'));
  fs.cpSync(path.join(__dirname, '..', 'lib'), path.join(dir, 'lib'), { recursive: true });
  fs.copyFileSync(path.join(__dirname, '..', 'package.json'), path.join(dir, 'package.json'));
  fs.mkdirSync(path.join(dir, 'build'));
  fs.copyFileSync(path.join(__dirname, '..', 'build', 'nxaccount.node'), path.join(dir, 'build', 'nxaccount.node'));
  return dir;
}
const packageDir = packageCopy();
const carriedLibrary = path.join(packageDir, 'prebuilds', `linux-${process.arch}`, 'libNxAccountSdk.so.1');
test.after(() => fs.rmSync(packageDir, { recursive: true, force: true }));

// Runs `script` in a new node process with `nx` loaded and returns what it printed.
function inChild(script, env = {}) {
  const source = `const nx = require(${JSON.stringify(packageDir)}); ${script}`;
  const childEnv = { ...process.env, ...env };
  if (env.LD_LIBRARY_PATH === undefined) delete childEnv.LD_LIBRARY_PATH;
  return execFileSync(process.execPath, ['-e', source], { env: childEnv, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}

function loadError(options) {
  return JSON.parse(inChild(`
    try { nx.load(${JSON.stringify(options)}); console.log('null'); }
    catch (e) { console.log(JSON.stringify({ name: e.name, message: e.message, tried: e.tried })); }`));
}

test('a missing library fails with the paths that were tried', TIMEOUT, () => {
  const missing = path.join(libDir, 'no-such-dir', 'libNxAccountSdk.so.1');
  const error = loadError({ libraryPath: missing });
  assert.equal(error.name, 'LibraryNotFoundError');
  assert.deepEqual(error.tried, [missing]);
  assert.match(error.message, /NxAccountSdk not found; tried .*no-such-dir\/libNxAccountSdk\.so\.1 \(/);
  assert.match(error.message, /load\(\{ libraryPath \}\)/, 'it says how to name the file');

  const bare = loadError({});
  assert.deepEqual(bare.tried, [carriedLibrary, 'libNxAccountSdk.so.1']);
  assert.match(bare.message, /tried .*prebuilds\/linux-x64\/libNxAccountSdk\.so\.1 \(.*\); libNxAccountSdk\.so\.1 \(/);
});

test('a library that is not NxAccountSdk is named with the exports it lacks', TIMEOUT, () => {
  const error = loadError({ libraryPath: path.join(libDir, 'libqvscore_base.so') });
  assert.equal(error.name, 'Error');
  assert.match(error.message, /libqvscore_base\.so is not NxAccountSdk: it lacks Init, Uninit, /);
});

test('without a path the dynamic loader\'s search finds it, loaded by the first call that needs it', TIMEOUT, () => {
  const loaded = inChild('console.log(nx.libraryPath); console.log(nx.getServiceStatus(), nx.libraryPath);',
    { LD_LIBRARY_PATH: libDir });
  assert.deepEqual(loaded.trim().split('\n'), ['null', '0 libNxAccountSdk.so.1']);
});

test('the library the package carries comes before the loader\'s search', TIMEOUT, (t) => {
  fs.mkdirSync(path.dirname(carriedLibrary), { recursive: true });
  fs.copyFileSync(path.join(libDir, 'libNxAccountSdk.so.1'), carriedLibrary);
  t.after(() => fs.rmSync(path.join(packageDir, 'prebuilds'), { recursive: true }));
  // Its base library (the kit here) through the loader's search, as the real one is found on the system.
  const loaded = inChild('console.log(nx.getServiceStatus(), nx.libraryPath);', { LD_LIBRARY_PATH: libDir });
  assert.equal(loaded.trim(), `0 ${carriedLibrary}`);
});

test('on Windows: the carried DLL, beside the package, the application\'s folder, the system search', TIMEOUT, () => {
  const candidates = libraryCandidates({
    platform: 'win32', arch: 'x64', packageDir: 'C:\\app\\resources\\node_modules\\nxaccount', execPath: 'C:\\app\\Editor.exe',
  });
  assert.deepEqual(candidates, [
    'C:\\app\\resources\\node_modules\\nxaccount\\prebuilds\\win32-x64\\NxAccountSdk.dll',
    'C:\\app\\resources\\node_modules\\nxaccount\\NxAccountSdk.dll', 'C:\\app\\NxAccountSdk.dll', 'NxAccountSdk.dll',
  ]);
  // In a packaged Electron application the carried DLL is loaded from app.asar.unpacked.
  const packaged = libraryCandidates({
    platform: 'win32', arch: 'x64', packageDir: 'C:\\app\\resources\\app.asar\\node_modules\\nxaccount', execPath: 'C:\\app\\Editor.exe',
  });
  assert.equal(packaged[0], 'C:\\app\\resources\\app.asar.unpacked\\node_modules\\nxaccount\\prebuilds\\win32-x64\\NxAccountSdk.dll');
  assert.deepEqual(libraryCandidates({ platform: 'win32', libraryPath: '/opt/x/NxAccountSdk.dll' }), ['/opt/x/NxAccountSdk.dll']);
});

test('a library path that is empty or not a string is an argument error, not the default search', TIMEOUT, () => {
  for (const libraryPath of ['', 5, null]) {
    const error = loadError({ libraryPath });
    assert.equal(error.name, 'NxAccountError', JSON.stringify(libraryPath));
    assert.match(error.message, /libraryPath must be a non-empty string/);
    assert.equal(error.tried, undefined);
  }
});
