'use strict';
// Where the package keeps what it carries for a platform: the prebuilt addon
// and the library, in prebuilds/<platform>-<arch>/.

const path = require('node:path');

const PACKAGE_DIR = path.resolve(__dirname, '..');
const PREBUILDS = 'prebuilds';
const ADDON_FILE_NAME = 'nxaccount.node';

function prebuildDir({ platform = process.platform, arch = process.arch, packageDir = PACKAGE_DIR } = {}) {
  return path.join(packageDir, PREBUILDS, `${platform}-${arch}`);
}

// A packaged Electron application reads its modules from app.asar, from
// which no native file loads; asarUnpack puts them in app.asar.unpacked.
function unpackedPath(file, separator = path.sep) {
  return file.split(`${separator}app.asar${separator}`).join(`${separator}app.asar.unpacked${separator}`);
}

module.exports = { PACKAGE_DIR, PREBUILDS, ADDON_FILE_NAME, prebuildDir, unpackedPath };
