#!/usr/bin/env node
// Builds build/nxaccount.node with CMake against node-api-headers and
// node-addon-api from node_modules (no header download). npm install runs it.
//
// Environment:
//   NXACCOUNT_INCLUDE_DIR  folder of NxAccountSdk.h (default: ../../include,
//                          the repository's, or ./include in a packed copy)
//   NXACCOUNT_NODE_TEST_ADDON=1  also build the test kit's addon (tests)
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const buildDir = path.join(root, 'build');

function includeDir() {
  if (process.env.NXACCOUNT_INCLUDE_DIR) return path.resolve(process.env.NXACCOUNT_INCLUDE_DIR);
  const packed = path.join(root, 'include');
  if (fs.existsSync(path.join(packed, 'NxAccountSdk.h'))) return packed;
  return path.resolve(root, '..', '..', 'include');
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

function run() {
  const headers = require('node-api-headers');
  const addonApi = path.dirname(require.resolve('node-addon-api/package.json'));
  const args = [
    '-S', root, '-B', buildDir,
    `-DNODE_API_HEADERS_DIR=${headers.include_dir}`,
    `-DNODE_ADDON_API_DIR=${addonApi}`,
    `-DNXACCOUNT_INCLUDE_DIR=${includeDir()}`,
    `-DNXACCOUNT_NODE_TEST_ADDON=${process.env.NXACCOUNT_NODE_TEST_ADDON === '1' ? 'ON' : 'OFF'}`,
    '-DCMAKE_BUILD_TYPE=Release',
  ];
  if (process.platform === 'win32') args.push(`-DNODE_API_LIBRARY=${windowsImportLibrary(headers)}`);
  execFileSync('cmake', args, { stdio: 'inherit' });
  execFileSync('cmake', ['--build', buildDir, '--config', 'Release'], { stdio: 'inherit' });
}

run();
