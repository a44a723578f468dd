'use strict';
// Arguments checked before anything is sent: the library takes C strings
// (UTF-8, ended by NUL) and C ints, so a value that would arrive as
// something else is refused here instead of converted.

const { argumentError } = require('./errors');

const INT_MIN = -(2 ** 31);
const INT_MAX = 2 ** 31 - 1;
// A UTF-16 surrogate without its other half has no UTF-8 form.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

function checkSendable(call, name, text) {
  if (text.includes('\0')) throw argumentError(`${call}: ${name} holds a NUL character, which would end it early`);
  if (LONE_SURROGATE.test(text)) throw argumentError(`${call}: ${name} holds a lone surrogate, which has no UTF-8 form`);
  return text;
}

// The library itself refuses a missing (null) text; a value of another type
// is refused here.
function textArgument(call, name, value) {
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw argumentError(`${call}: ${name} must be a string`);
  return checkSendable(call, name, value);
}

// JSON text as it is, or an object sent as JSON. In an object NUL is sent
// escaped and arrives; a lone surrogate would be an escape that the library
// cannot read, so that it would drop the whole object.
function jsonArgument(call, name, value) {
  if (value === undefined || value === null) return null;
  if (typeof value === 'string') return checkSendable(call, name, value);
  if (typeof value !== 'object') throw argumentError(`${call}: ${name} must be JSON text or an object`);
  const checkMember = (key, member) => {
    if (LONE_SURROGATE.test(key) || (typeof member === 'string' && LONE_SURROGATE.test(member))) {
      throw argumentError(`${call}: ${name} holds a lone surrogate, which has no UTF-8 form`);
    }
    return member;
  };
  try {
    return JSON.stringify(value, checkMember);
  } catch (error) {  // a cycle, a BigInt
    if (error.kind === 'argument') throw error;
    throw argumentError(`${call}: ${name} cannot be sent as JSON: ${error.message}`);
  }
}

function intArgument(call, name, value) {
  if (!Number.isInteger(value) || value < INT_MIN || value > INT_MAX) {
    throw argumentError(`${call}: ${name} must be an integer from ${INT_MIN} to ${INT_MAX}`);
  }
  return value;
}

function objectArgument(call, name, value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw argumentError(`${call}: ${name} must be an object`);
  }
  return value;
}

// A sign-in's own options: checked before the sign-in is sent, so that a
// wrong one cannot leave a sign-in waiting that nothing would end.
function signInOptions(call, options) {
  const { signal, timeout } = objectArgument(call, 'options', options);
  if (signal !== undefined && !(signal instanceof AbortSignal)) {
    throw argumentError(`${call}: options.signal must be an AbortSignal`);
  }
  // setTimeout runs a longer delay at once.
  if (timeout !== undefined && timeout !== null &&
      (typeof timeout !== 'number' || !(timeout >= 0 && timeout <= INT_MAX))) {
    throw argumentError(`${call}: options.timeout must be a number of milliseconds from 0 to ${INT_MAX}`);
  }
  return { signal, timeout };
}

module.exports = { textArgument, jsonArgument, intArgument, objectArgument, signInOptions };
