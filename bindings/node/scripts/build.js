#!/usr/bin/env node
// The package's install step. A prebuilt addon for this platform
// (prebuilds/<platform>-<arch>/nxaccount.node) that loads is used as it is;
// otherwise build/nxaccount.node is built with CMake against node-api-headers
// and node-addon-api from node_modules (no header download), after saying
// why and checking that what the build needs is there.
//
// Environment:
//   npm_config_build_from_source=true  (npm install --build-from-source)
//                          build even where a prebuilt addon fits
//   NXACCOUNT_INCLUDE_DIR  folder of NxAccountSdk.h (default: the package's
//                          include/, or the repository's in a clone)
//   NXACCOUNT_NODE_TEST_ADDON=1  build, with the test kit's addon (tests)
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { ADDON_FILE_NAME, prebuildDir } = require('../lib/prebuilds');

const root = path.resolve(__dirname, '..');
const buildDir = path.join(root, 'build');
const platform = `${process.platform}-${process.arch}`;
const NEEDS = 'CMake 3.20 or later and a C++17 compiler on PATH' +
  (process.platform === 'win32' ? ' (a Visual Studio developer prompt)' : '');

function say(line) {
  console.log(`nxaccount: ${line}`);
}

function fail(line) {
  console.error(`nxaccount: ${line}`);
  process.exit(1);
}

function carriedPlatforms() {
  const dir = path.join(root, 'prebuilds');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).filter((name) => fs.existsSync(path.join(dir, name, ADDON_FILE_NAME)));
}

// Why the addon has to be built, or null when the prebuilt one fits.
function reasonToBuild() {
  if (process.env.NXACCOUNT_NODE_TEST_ADDON === '1') return 'the tests\' addon was asked for (NXACCOUNT_NODE_TEST_ADDON=1)';
  if (process.env.npm_config_build_from_source === 'true') return 'a build from source was asked for (--build-from-source)';
  const prebuilt = path.join(prebuildDir(), ADDON_FILE_NAME);
  if (!fs.existsSync(prebuilt)) {
    const carried = carriedPlatforms();
    return `no prebuilt addon for ${platform} in this package (it carries ${carried.length ? carried.join(', ') : 'none'})`;
  }
  try {
    require(prebuilt);
  } catch (error) {
    return `the prebuilt ${path.relative(root, prebuilt)} does not load here: ${error.message.split('\n')[0]}`;
  }
  return null;
}

// The package's own copy, unless this is bindings/node of a clone, whose
// header is the repository's.
function includeDir() {
  if (process.env.NXACCOUNT_INCLUDE_DIR) return { dir: path.resolve(process.env.NXACCOUNT_INCLUDE_DIR), from: 'NXACCOUNT_INCLUDE_DIR' };
  const repository = path.resolve(root, '..', '..');
  const inClone = fs.existsSync(path.join(repository, 'bindings', 'node', 'package.json')) &&
    fs.realpathSync(path.join(repository, 'bindings', 'node')) === fs.realpathSync(root);
  return { dir: path.join(inClone ? repository : root, 'include'), from: inClone ? 'the repository' : 'this package' };
}

function onPath(program) {
  return spawnSync(program, ['--version'], { stdio: 'ignore' }).error === undefined;
}

// On Windows an addon imports the Node-API functions from the host program;
// node-api-headers ships their .def files, from which the import library is made.
function windowsImportLibrary(headers) {
  const library = path.join(buildDir, 'node_api.lib');
  fs.mkdirSync(buildDir, { recursive: true });
  execFileSync('lib', [`/def:${headers.def_paths.node_api_def}`, `/out:${library}`, '/machine:x64', '/name:node.exe'],
    { stdio: 'inherit' });
  return library;
}

function buildFromSource(reason) {
  say(`building the addon from source: ${reason}. That needs ${NEEDS}.`);
  const include = includeDir();
  if (!fs.existsSync(path.join(include.dir, 'NxAccountSdk.h'))) {
    fail(`cannot build: NxAccountSdk.h is not in ${include.dir} (${include.from}); ` +
      'set NXACCOUNT_INCLUDE_DIR to the include folder of an installed NxAccountSdk (its Development component)');
  }
  if (!onPath('cmake')) fail(`cannot build: cmake is not on PATH. Install ${NEEDS}, or use a package with a prebuilt addon for ${platform}.`);
  const headers = require('node-api-headers');
  const addonApi = path.dirname(require.resolve('node-addon-api/package.json'));
  const args = [
    '-S', root, '-B', buildDir,
    `-DNODE_API_HEADERS_DIR=${headers.include_dir}`,
    `-DNODE_ADDON_API_DIR=${addonApi}`,
    `-DNXACCOUNT_INCLUDE_DIR=${include.dir}`,
    `-DNXACCOUNT_NODE_TEST_ADDON=${process.env.NXACCOUNT_NODE_TEST_ADDON === '1' ? 'ON' : 'OFF'}`,
    '-DCMAKE_BUILD_TYPE=Release',
  ];
  if (process.platform === 'win32') args.push(`-DNODE_API_LIBRARY=${windowsImportLibrary(headers)}`);
  try {
    execFileSync('cmake', args, { stdio: 'inherit' });
    execFileSync('cmake', ['--build', buildDir, '--config', 'Release'], { stdio: 'inherit' });
  } catch {
    fail(`building the addon from source failed (the output above says why); it needs ${NEEDS}`);
  }
}

const reason = reasonToBuild();
if (reason === null) {
  say(`the prebuilt addon for ${platform} fits; nothing to build`);
} else {
  buildFromSource(reason);
}
