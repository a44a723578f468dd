'use strict';
// Where NxAccountSdk is looked for: an explicit path, or the platform's
// usual places. The native loader tries the candidates in order.

const path = require('node:path');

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
 * - Windows: beside this package, then in the application's folder (the
 *   folder of the program: node.exe, or the Electron application's .exe),
 *   then the system's DLL search by bare name.
 * - Elsewhere: the bare name, for the dynamic loader's own search
 *   (LD_LIBRARY_PATH, the cache of ldconfig, the system folders).
 */
function libraryCandidates({ libraryPath, platform = process.platform, packageDir, execPath = process.execPath } = {}) {
  if (libraryPath) return [path.resolve(libraryPath)];
  const fileName = libraryFileName(platform);
  if (platform !== 'win32') return [fileName];
  const join = path.win32.join;
  const dirname = path.win32.dirname;
  const candidates = [join(packageDir ?? path.resolve(__dirname, '..'), fileName), join(dirname(execPath), fileName), fileName];
  return [...new Set(candidates)];
}

module.exports = { libraryCandidates, libraryFileName };
