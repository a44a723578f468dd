'use strict';
// The packed tarball (NXACCOUNT_PACKAGE, from npm pack after
// scripts/prebuild.sh): what it carries for each platform it names
// (NXACCOUNT_PACKAGE_PLATFORMS, e.g. "linux-x64 win32-x64"), the Windows
// addon's imports and exports (no Windows runs here), and that it carries
// neither the base library nor the test kit (nxaccount-doctor,
// NXACCOUNT_DOCTOR, and the kit's mark in every file; the kits of
// NXACCOUNT_TEST_LIB_DIR and NXACCOUNT_MINGW_LIB_DIR show that both checks
// see one).
// Run by scripts/test-bindings.sh: node --test test/package/

const test = require('node:test');

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { describe } = require('./pe');

const tarball = process.env.NXACCOUNT_PACKAGE;
const doctor = process.env.NXACCOUNT_DOCTOR;
const platforms = (process.env.NXACCOUNT_PACKAGE_PLATFORMS ?? '').split(/\s+/).filter(Boolean);
const libDir = path.resolve(process.env.NXACCOUNT_TEST_LIB_DIR ?? path.join(__dirname, '..', '..', '..', '..', 'build', 'default', 'bin'));
if (!tarball || !doctor || platforms.length === 0) {
  throw new Error('NXACCOUNT_PACKAGE, NXACCOUNT_DOCTOR and NXACCOUNT_PACKAGE_PLATFORMS name what to check');
}

const unpacked = fs.mkdtempSync(path.join(os.tmpdir(), 'nxaccount-package-'));
test.after(() => fs.rmSync(unpacked, { recursive: true, force: true }));
execFileSync('tar', ['-xzf', tarball, '-C', unpacked]);
const root = path.join(unpacked, 'package');

function filesBelow(dir) {
  return fs.readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(root, path.join(entry.parentPath ?? entry.path, entry.name)))
    .sort();
}

const LIBRARY = { 'linux-x64': 'libNxAccountSdk.so.1', 'win32-x64': 'NxAccountSdk.dll' };
const BASE_LIBRARY = { 'linux-x64': 'libqvscore_base.so', 'win32-x64': 'qvscore_base.dll' };
const mingwLibDir = path.resolve(process.env.NXACCOUNT_MINGW_LIB_DIR ?? path.join(libDir, '..', '..', 'mingw', 'bin'));
// The kit of each platform, where the check must see it.
const KIT = { 'linux-x64': path.join(libDir, 'libqvscore_base.so'), 'win32-x64': path.join(mingwLibDir, 'qvscore_base.dll') };

test('it carries the header and, per platform, the addon with the library beside it', () => {
  const files = filesBelow(root);
  assert.ok(files.includes('include/NxAccountSdk.h'), 'the header, for a build from source');
  assert.ok(files.includes('cmake/exports_inc.cmake'), 'the table of exports\' generator, for a build from source');
  for (const platform of platforms) {
    assert.deepEqual(files.filter((file) => file.startsWith(`prebuilds/${platform}/`)),
      [`prebuilds/${platform}/${LIBRARY[platform]}`, `prebuilds/${platform}/nxaccount.node`].sort(), platform);
  }
  assert.deepEqual(fs.readdirSync(path.join(root, 'prebuilds')).sort(), [...platforms].sort());
});

test('the Windows addon: a 64-bit DLL that delay-loads Node-API from node.exe and imports only system DLLs',
  { skip: !platforms.includes('win32-x64') && 'the package carries no win32-x64 prebuild' }, () => {
    const addon = describe(path.join(root, 'prebuilds', 'win32-x64', 'nxaccount.node'));
    assert.equal(addon.x64, true);
    assert.equal(addon.dll, true);
    // What Node.js looks up in an addon (the version query since Node-API 10's headers).
    assert.deepEqual(addon.exports.filter((name) => name !== 'node_api_module_get_api_version_v1'), ['napi_register_module_v1']);
    // MinGW-w64's runtime is linked statically: no libstdc++-6.dll, libwinpthread-1.dll.
    assert.deepEqual(Object.keys(addon.imports).sort(), ['KERNEL32.dll', 'msvcrt.dll']);
    // Electron's program is not named node.exe: its Node-API is found through the hook at first use.
    assert.deepEqual(Object.keys(addon.delayImports), ['node.exe']);
    const def = fs.readFileSync(require.resolve('node-api-headers/def/node_api.def'), 'utf8');
    const nodeApi = new Set(def.split(/\r?\n/).map((line) => line.trim()).filter((name) => /^(napi|node_api)_/.test(name)));
    const imported = addon.delayImports['node.exe'];
    assert.ok(imported.includes('napi_create_function') && imported.includes('napi_create_threadsafe_function'));
    assert.deepEqual(imported.filter((name) => !nodeApi.has(name)), [], 'every name is one that node.exe exports');

    const library = describe(path.join(root, 'prebuilds', 'win32-x64', 'NxAccountSdk.dll'));
    assert.equal(library.x64, true);
    assert.equal(library.exports.length, 18);
    assert.ok('qvscore_base.dll' in library.imports);
  });

function doctorReport(folder) {
  const run = spawnSync(doctor, [folder, '--json'], { encoding: 'utf8' });
  return JSON.parse(run.stdout);
}

test('nxaccount-doctor finds the library for each platform and no base library or kit beside it', (t) => {
  for (const platform of platforms) {
    const folder = path.join(root, 'prebuilds', platform);
    const checks = Object.fromEntries(doctorReport(folder).checks.map((check) => [check.check, check]));
    assert.equal(checks.library.verdict, 'ok', platform);
    assert.equal(checks.exports.detail, 'exactly the 18 names', platform);
    assert.match(checks['base-library'].detail, new RegExp(`^no ${BASE_LIBRARY[platform].replace('.', '\\.')} in ${folder}`), platform);
    assert.equal(checks['test-kit'], undefined, platform);

    // The same check sees the kit where it is: a copy of the folder with it.
    const withKit = fs.mkdtempSync(path.join(os.tmpdir(), 'nxaccount-with-kit-'));
    t.after(() => fs.rmSync(withKit, { recursive: true, force: true }));
    fs.cpSync(folder, withKit, { recursive: true });
    fs.copyFileSync(KIT[platform], path.join(withKit, BASE_LIBRARY[platform]));
    const kitCheck = doctorReport(withKit).checks.find((check) => check.check === 'test-kit');
    assert.equal(kitCheck?.verdict, 'problem', `${platform}: the doctor's kit check`);
  }
});

// The kit's mark: a section .nxkit that starts with this text.
const KIT_MARK = Buffer.from('NxAccountSdk test kit');

test('no file of the package is the base library or carries the kit\'s mark', () => {
  for (const platform of platforms) assert.ok(fs.readFileSync(KIT[platform]).includes(KIT_MARK), `the mark is in ${KIT[platform]}`);
  const files = filesBelow(root);
  assert.deepEqual(files.filter((file) => /qvscore/i.test(path.basename(file))), []);
  assert.deepEqual(files.filter((file) => fs.readFileSync(path.join(root, file)).includes(KIT_MARK)), []);
});
