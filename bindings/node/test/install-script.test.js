'use strict';
// The install step (scripts/build.js) in a copy of the package outside the
// repository, with nothing but node on PATH: a prebuilt addon that loads is
// used as it is; otherwise it says why it builds and what that needs, in
// its own words rather than CMake's.

const test = require('node:test');

const TIMEOUT = { timeout: 30_000 };
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const packageDir = path.join(__dirname, '..');
const header = path.join(packageDir, '..', '..', 'include', 'NxAccountSdk.h');
const platform = `${process.platform}-${process.arch}`;

// A copy with what each case gives it: prebuilt: the addon, 'broken' or
// none; header: include/NxAccountSdk.h or not.
function packageCopy(t, { prebuilt = null, header: withHeader = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nxaccount-install-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const part of ['package.json', 'lib', 'scripts/build.js']) {
    fs.cpSync(path.join(packageDir, part), path.join(dir, part), { recursive: true });
  }
  if (withHeader) fs.cpSync(header, path.join(dir, 'include', 'NxAccountSdk.h'));
  if (prebuilt !== null) {
    const target = path.join(dir, 'prebuilds', platform, 'nxaccount.node');
    fs.mkdirSync(path.dirname(target), { recursive: true });
    if (prebuilt === 'broken') {
      fs.writeFileSync(target, 'not an addon');
    } else {
      fs.copyFileSync(path.join(packageDir, 'build', 'nxaccount.node'), target);
    }
  }
  return dir;
}

function nodeOnlyPath(t) {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'nxaccount-bin-'));
  t.after(() => fs.rmSync(bin, { recursive: true, force: true }));
  fs.symlinkSync(process.execPath, path.join(bin, 'node'));
  return bin;
}

function install(t, dir, env = {}) {
  const { NXACCOUNT_NODE_TEST_ADDON, npm_config_build_from_source, NXACCOUNT_INCLUDE_DIR, ...inherited } = process.env;
  const run = spawnSync(process.execPath, [path.join(dir, 'scripts', 'build.js')], {
    cwd: dir, encoding: 'utf8', env: { ...inherited, PATH: nodeOnlyPath(t), ...env },
  });
  return { status: run.status, output: run.stdout + run.stderr, built: fs.existsSync(path.join(dir, 'build')) };
}

test('a prebuilt addon that loads is used, and nothing is compiled', TIMEOUT, (t) => {
  const result = install(t, packageCopy(t, { prebuilt: 'addon' }));
  assert.equal(result.status, 0, result.output);
  assert.match(result.output, new RegExp(`the prebuilt addon for ${platform} fits; nothing to build`));
  assert.equal(result.built, false);
});

test('without a fitting prebuild it says why it builds, what that needs, and what is missing', TIMEOUT, (t) => {
  const needs = /That needs CMake 3\.20 or later and a C\+\+17 compiler on PATH/;
  const cases = [
    [{ prebuilt: null }, {}, new RegExp(`no prebuilt addon for ${platform} in this package \\(it carries none\\)`),
      /cannot build: cmake is not on PATH/],
    [{ prebuilt: 'broken' }, {}, new RegExp(`the prebuilt prebuilds/${platform}/nxaccount\\.node does not load here: `),
      /cannot build: cmake is not on PATH/],
    [{ prebuilt: 'addon' }, { npm_config_build_from_source: 'true' }, /a build from source was asked for/,
      /cannot build: cmake is not on PATH/],
    [{ prebuilt: null, header: false }, {}, /no prebuilt addon/,
      /cannot build: NxAccountSdk\.h is not in .*nxaccount-install-\w+\/include \(this package\); set NXACCOUNT_INCLUDE_DIR to /],
  ];
  for (const [copy, env, why, missing] of cases) {
    const result = install(t, packageCopy(t, copy), env);
    const label = JSON.stringify({ copy, env });
    assert.equal(result.status, 1, label);
    assert.match(result.output, new RegExp(`nxaccount: building the addon from source: ${why.source}`), label);
    assert.match(result.output, needs, label);
    assert.match(result.output, missing, label);
    assert.doesNotMatch(result.output, /CMake Error/, label);
    assert.equal(result.built, false, label);
  }
});

test('npm pack refuses a package that would need a compiler to install, and names the step that fills it', TIMEOUT, (t) => {
  const check = (dir) => spawnSync(process.execPath, [path.join(dir, 'scripts', 'check-package.js')], { encoding: 'utf8' });
  const bare = packageCopy(t);
  fs.cpSync(path.join(packageDir, 'scripts', 'check-package.js'), path.join(bare, 'scripts', 'check-package.js'));
  const refused = check(bare);
  assert.equal(refused.status, 1);
  assert.match(refused.stderr, /not packing .*prebuilds\/linux-x64\/nxaccount\.node, prebuilds\/linux-x64\/libNxAccountSdk\.so\.1 missing; run bash bindings\/node\/scripts\/prebuild\.sh/);

  const linuxOnly = packageCopy(t, { prebuilt: 'addon' });
  fs.cpSync(path.join(packageDir, 'scripts', 'check-package.js'), path.join(linuxOnly, 'scripts', 'check-package.js'));
  fs.writeFileSync(path.join(linuxOnly, 'prebuilds', platform, 'libNxAccountSdk.so.1'), '');
  const packed = check(linuxOnly);
  assert.equal(packed.status, 0, packed.stderr);
  assert.match(packed.stderr, /packing without a win32-x64 prebuild/);
});
