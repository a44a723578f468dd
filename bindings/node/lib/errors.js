'use strict';

/**
 * A failure reported by NxAccountSdk, or a sign-in that this package ended.
 *
 * kind:
 * - 'result': an export returned `code` (a result code, SDK_*).
 * - 'notification': a waiting sign-in ended with notification `code`
 *   (NOTIFY_*: 2 page closed, -1, 4, 5, 13).
 * - 'stopped': uninit() was called while the sign-in waited; code is null.
 * - 'superseded': a later sign-in with other parameters also had to wait,
 *   and the library keeps only the latest; code is null.
 * - 'argument': an argument of the wrong type, found before the library
 *   was called; code is null.
 *
 * name is the header's name of the code ('SDK_ERR_BASE_13',
 * 'NOTIFY_SIGN_IN_CLOSED'), text the header's text for it.
 */
class NxAccountError extends Error {
  constructor({ kind, code = null, codeName = null, text }) {
    super(code === null ? text : `${text} (${codeName}, ${code})`);
    this.name = 'NxAccountError';
    this.kind = kind;
    this.code = code;
    this.codeName = codeName;
    this.text = text;
  }
}

/** NxAccountSdk could not be loaded from any of the paths in `tried`. */
class LibraryNotFoundError extends Error {
  constructor(message, tried) {
    super(`${message}; name the file with load({ libraryPath })`);
    this.name = 'LibraryNotFoundError';
    this.code = 'NXACCOUNT_LIBRARY_NOT_FOUND';
    this.tried = tried;
  }
}

function argumentError(text) {
  return new NxAccountError({ kind: 'argument', text });
}

module.exports = { NxAccountError, LibraryNotFoundError, argumentError };
