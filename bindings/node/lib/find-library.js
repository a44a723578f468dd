'use strict';
// Where NxAccountSdk is looked for: an explicit path, the library that the
// package carries for this platform, or the platform's usual places. The
// native loader tries the candidates in order.

const path = require('node:path');
const { PACKAGE_DIR, PREBUILDS, unpackedPath } = require('./prebuilds');

const FILE_NAMES = {
  win32: 'NxAccountSdk.dll',
  darwin: 'libNxAccountSdk.dylib',
};
const DEFAULT_FILE_NAME = 'libNxAccountSdk.so.1';

function libraryFileName(platform = process.platform) {
  return FILE_NAMES[platform] ?? DEFAULT_FILE_NAME;
}

/**
 * The paths to try, in order.
 * - libraryPath given: that one alone.
 * - First the library the package carries: prebuilds/<platform>-<arch>/
 *   (in a packaged Electron application, below app.asar.unpacked).
 * - Windows: then beside this package, then in the application's folder
 *   (the folder of the program: node.exe, or the Electron application's
 *   .exe), then the system's DLL search by bare name.
 * - Elsewhere: then the bare name, for the dynamic loader's own search
 *   (LD_LIBRARY_PATH, the cache of ldconfig, the system folders).
 */
function libraryCandidates({
  libraryPath, platform = process.platform, arch = process.arch, packageDir = PACKAGE_DIR, execPath = process.execPath,
} = {}) {
  if (libraryPath) return [path.resolve(libraryPath)];
  const fileName = libraryFileName(platform);
  const pathOf = platform === 'win32' ? path.win32 : path.posix;
  const carried = unpackedPath(pathOf.join(packageDir, PREBUILDS, `${platform}-${arch}`, fileName), pathOf.sep);
  if (platform !== 'win32') return [carried, fileName];
  const candidates = [carried, pathOf.join(packageDir, fileName), pathOf.join(pathOf.dirname(execPath), fileName), fileName];
  return [...new Set(candidates)];
}

module.exports = { libraryCandidates, libraryFileName };
