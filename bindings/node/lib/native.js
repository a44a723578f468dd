'use strict';
// The addon: the one built from source at install (build/), which exists
// only when no prebuilt one fitted or a build was asked for, else the
// prebuilt one for this platform.

const fs = require('node:fs');
const path = require('node:path');
const { PACKAGE_DIR, ADDON_FILE_NAME, prebuildDir } = require('./prebuilds');

function addonCandidates(packageDir = PACKAGE_DIR) {
  return [path.join(packageDir, 'build', ADDON_FILE_NAME), path.join(prebuildDir({ packageDir }), ADDON_FILE_NAME)];
}

function loadAddon() {
  const candidates = addonCandidates();
  const found = candidates.find((file) => fs.existsSync(file));
  if (found === undefined) {
    throw new Error(`nxaccount: no addon for ${process.platform}-${process.arch}: neither ${candidates.join(' nor ')} ` +
      'exists; reinstall the package, whose install step builds one from source when none is prebuilt ' +
      '(npm 11 runs it only once allowed: npm install-scripts approve nxaccount)');
  }
  return require(found);
}

module.exports = { addonCandidates, loadAddon };
