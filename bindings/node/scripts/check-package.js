#!/usr/bin/env node
// npm pack's first step: the tarball is to install without a compiler, so
// it must carry a prebuilt addon with the library beside it for Linux
// (and the header for builds elsewhere); scripts/prebuild.sh puts them in.
// Windows' are added from a mingw build, and their absence is only said.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { ADDON_FILE_NAME, prebuildDir } = require('../lib/prebuilds');
const { libraryFileName } = require('../lib/find-library');

const root = path.resolve(__dirname, '..');
const REQUIRED = [{ platform: 'linux', arch: 'x64' }];
const OPTIONAL = [{ platform: 'win32', arch: 'x64' }];

function missingFiles({ platform, arch }) {
  const dir = prebuildDir({ platform, arch, packageDir: root });
  return [ADDON_FILE_NAME, libraryFileName(platform)]
    .map((name) => path.join(dir, name))
    .filter((file) => !fs.existsSync(file));
}

const missing = [path.join(root, 'include', 'NxAccountSdk.h'), ...REQUIRED.flatMap(missingFiles)]
  .filter((file) => !fs.existsSync(file));
if (missing.length > 0) {
  console.error(`nxaccount: not packing a package that would need a compiler to install: ${missing
    .map((file) => path.relative(root, file)).join(', ')} missing; ` +
    'run bash bindings/node/scripts/prebuild.sh build/default build/mingw first');
  process.exit(1);
}
for (const target of OPTIONAL) {
  if (missingFiles(target).length > 0) {
    console.error(`nxaccount: packing without a ${target.platform}-${target.arch} prebuild (prebuild.sh with a mingw build adds it)`);
  }
}
