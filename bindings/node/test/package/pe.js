'use strict';
// What a Windows DLL imports and exports, read from its PE headers: the
// import and export tables, and the delay-load descriptors, which GNU ld
// leaves out of the data directory (MSVC's link and LLD fill it in), so
// they are found as the delay-load helper finds them, by their contents.

const fs = require('node:fs');

const DIRECTORY = { export: 0, import: 1, delayImport: 13 };

function readPe(file) {
  const image = fs.readFileSync(file);
  if (image.toString('latin1', 0, 2) !== 'MZ') throw new Error(`${file} is not a PE file`);
  const pe = image.readUInt32LE(0x3c);
  if (image.toString('latin1', pe, pe + 4) !== 'PE\0\0') throw new Error(`${file} has no PE header`);
  const machine = image.readUInt16LE(pe + 4);
  const sectionCount = image.readUInt16LE(pe + 6);
  const optionalSize = image.readUInt16LE(pe + 20);
  const characteristics = image.readUInt16LE(pe + 22);
  const optional = pe + 24;
  if (image.readUInt16LE(optional) !== 0x20b) throw new Error(`${file} is not PE32+`);
  const directoryCount = image.readUInt32LE(optional + 108);
  const directories = [];
  for (let i = 0; i < directoryCount; ++i) {
    directories.push({ rva: image.readUInt32LE(optional + 112 + 8 * i), size: image.readUInt32LE(optional + 116 + 8 * i) });
  }
  const sections = [];
  for (let i = 0, at = optional + optionalSize; i < sectionCount; ++i, at += 40) {
    sections.push({
      name: image.toString('latin1', at, at + 8).replace(/\0+$/, ''),
      rva: image.readUInt32LE(at + 12),
      size: Math.max(image.readUInt32LE(at + 8), image.readUInt32LE(at + 16)),
      offset: image.readUInt32LE(at + 20),
      rawSize: image.readUInt32LE(at + 16),
    });
  }
  return { image, machine, characteristics, directories, sections };
}

function offsetOf(pe, rva) {
  const section = pe.sections.find((s) => rva >= s.rva && rva < s.rva + s.rawSize);
  return section === undefined ? null : section.offset + (rva - section.rva);
}

function inImage(pe, rva) {
  return rva !== 0 && pe.sections.some((section) => rva >= section.rva && rva < section.rva + section.size);
}

function textAt(pe, rva) {
  const at = offsetOf(pe, rva);
  if (at === null) return null;
  const end = pe.image.indexOf(0, at);
  return pe.image.toString('latin1', at, end);
}

// The names an import name table (8-byte thunks) lists; ordinals as '#N'.
function thunkNames(pe, rva) {
  const names = [];
  for (let at = offsetOf(pe, rva); at !== null; at += 8) {
    const thunk = pe.image.readBigUInt64LE(at);
    if (thunk === 0n) break;
    names.push(thunk >> 63n ? `#${thunk & 0xffffn}` : textAt(pe, Number(thunk) + 2));
  }
  return names;
}

function exportsOf(pe) {
  const { rva } = pe.directories[DIRECTORY.export];
  if (rva === 0) return [];
  const at = offsetOf(pe, rva);
  const count = pe.image.readUInt32LE(at + 24);
  const names = offsetOf(pe, pe.image.readUInt32LE(at + 32));
  return Array.from({ length: count }, (_, i) => textAt(pe, pe.image.readUInt32LE(names + 4 * i)));
}

function importsOf(pe) {
  const imports = {};
  const { rva } = pe.directories[DIRECTORY.import];
  for (let at = rva === 0 ? null : offsetOf(pe, rva); at !== null; at += 20) {
    const [lookup, , , name, iat] = [0, 4, 8, 12, 16].map((field) => pe.image.readUInt32LE(at + field));
    if (name === 0) break;
    imports[textAt(pe, name)] = thunkNames(pe, lookup || iat);
  }
  return imports;
}

// An ImgDelayDescr (eight 32-bit fields, RVA-based: attributes 1) whose
// name, module handle, address table and name table all lie in the image.
function delayDescriptorAt(pe, at) {
  const [attributes, name, handle, iat, int] = [0, 4, 8, 12, 16].map((field) => pe.image.readUInt32LE(at + field));
  if (attributes !== 1 || ![name, handle, iat, int].every((rva) => inImage(pe, rva))) return null;
  const dll = textAt(pe, name);
  if (dll === null || !/^[\w.-]+\.(dll|exe)$/i.test(dll)) return null;
  return { dll, int };
}

function delayImportsOf(pe) {
  const imports = {};
  const { rva } = pe.directories[DIRECTORY.delayImport];
  const starts = [];
  if (rva !== 0) {
    for (let at = offsetOf(pe, rva); pe.image.readUInt32LE(at + 4) !== 0; at += 32) starts.push(at);
  } else {
    for (const section of pe.sections) {
      for (let at = section.offset; at + 32 <= section.offset + section.rawSize; at += 4) starts.push(at);
    }
  }
  for (const at of starts) {
    const descriptor = delayDescriptorAt(pe, at);
    if (descriptor !== null) imports[descriptor.dll] = thunkNames(pe, descriptor.int);
  }
  return imports;
}

const IMAGE_FILE_DLL = 0x2000;
const MACHINE_X64 = 0x8664;

function describe(file) {
  const pe = readPe(file);
  return {
    x64: pe.machine === MACHINE_X64,
    dll: (pe.characteristics & IMAGE_FILE_DLL) !== 0,
    exports: exportsOf(pe),
    imports: importsOf(pe),
    delayImports: delayImportsOf(pe),
  };
}

module.exports = { describe };
