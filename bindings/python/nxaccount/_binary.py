"""What a library file was built for, read from its ELF or PE header without
loading it: the build names a wheel's platform by it, and a load error says
why a file that exists did not load. Imports nothing of the package, so that
the build backend can use it from a source tree."""
from __future__ import annotations

import platform
import struct
from dataclasses import dataclass
from typing import Optional

_ELF_MACHINES = {3: "x86", 40: "ARM", 62: "x86-64", 183: "AArch64"}
_PE_MACHINES = {0x14C: "x86", 0x1C4: "ARM", 0x8664: "x86-64", 0xAA64: "AArch64"}
_HOST_MACHINES = {"x86_64": "x86-64", "amd64": "x86-64", "i386": "x86", "i686": "x86", "x86": "x86",
                  "aarch64": "AArch64", "arm64": "AArch64"}


@dataclass(frozen=True)
class BinaryKind:
    format: str   # "ELF" or "PE"
    machine: str  # "x86-64", "AArch64", ..., or "machine 0x..." when not known here
    bits: int

    def __str__(self) -> str:
        return f"{self.format} {self.machine} ({self.bits}-bit)"


def _machine(names: dict, number: int) -> str:
    return names.get(number, f"machine {number:#x}")


def _elf(head: bytes) -> Optional[BinaryKind]:
    if len(head) < 20 or head[4] not in (1, 2) or head[5] not in (1, 2):
        return None
    order = "<" if head[5] == 1 else ">"
    (machine,) = struct.unpack_from(order + "H", head, 18)
    return BinaryKind("ELF", _machine(_ELF_MACHINES, machine), 32 if head[4] == 1 else 64)


def _pe(file) -> Optional[BinaryKind]:
    file.seek(0x3C)
    offset_bytes = file.read(4)
    if len(offset_bytes) < 4:
        return None
    file.seek(struct.unpack("<I", offset_bytes)[0])
    header = file.read(26)  # signature, COFF header, the optional header's magic
    if len(header) < 26 or header[:4] != b"PE\0\0":
        return None
    (machine,) = struct.unpack_from("<H", header, 4)
    (magic,) = struct.unpack_from("<H", header, 24)
    return BinaryKind("PE", _machine(_PE_MACHINES, machine), 64 if magic == 0x20B else 32)


def read_kind(path: str) -> Optional[BinaryKind]:
    """The file's format and machine; None when it is neither ELF nor PE or
    cannot be read."""
    try:
        with open(path, "rb") as file:
            head = file.read(20)
            if head[:4] == b"\x7fELF":
                return _elf(head)
            if head[:2] == b"MZ":
                return _pe(file)
    except OSError:
        pass
    return None


def host_kind(system: Optional[str] = None) -> BinaryKind:
    """What this Python loads: its platform's format, machine and pointer size."""
    system = system or platform.system()
    bits = struct.calcsize("P") * 8
    machine = _HOST_MACHINES.get(platform.machine().lower(), platform.machine())
    if machine == "x86-64" and bits == 32:  # a 32-bit Python on a 64-bit machine
        machine = "x86"
    return BinaryKind("PE" if system == "Windows" else "ELF", machine, bits)
