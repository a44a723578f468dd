#!/usr/bin/env python3
"""Writes src/HeaderTables.g.cs from NxAccountSdk.h: the result codes and
notification types as C# enums, the header's names and texts for them, and
NativeExports' delegates, fields and resolution of every export, read from
the header's lists and declarations with the Python package's parser. The
package never keeps a copy of its own; scripts/build.sh and NxAccount.csproj
run this before compiling.

    python3 generate_header_tables.py [HEADER] [OUTPUT]

HEADER defaults to the repository's include/NxAccountSdk.h (or
$NXACCOUNT_HEADER), OUTPUT to src/HeaderTables.g.cs beside this file.
"""
from __future__ import annotations

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # nothing written into the Python package's folder
sys.path.insert(0, str(HERE.parent / "python"))
from generate_header_module import header_path, parse_exports, parse_members, parse_tables  # noqa: E402

# A delegate per form of parameters, by their C types: its name and C# parameters.
_DELEGATES = {
    (): ("NoArgs", ""),
    ("const char*",): ("OneText", "byte[] text"),
    ("const char*", "const char*"): ("TwoTexts", "byte[] first, byte[] second"),
    ("const char*", "const char*", "const char*"): ("ThreeTexts", "byte[] first, byte[] second, byte[] third"),
    ("char*", "int"): ("Buffer", "[In, Out] byte[] buffer, int length"),
    ("int",): ("OneInt", "int value"),
    ("NotifyFunction",): ("Register", "IntPtr callback"),
}


def _literal(text: str) -> str:
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return f'"{escaped}"'


def _xml(text: str) -> str:
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _enum(name: str, doc: str, members: dict[str, int], texts: dict[int, str]) -> list[str]:
    """Each member documented with the header's text for its value."""
    lines = [f"    /// <summary>{doc}</summary>", f"    public enum {name}", "    {"]
    for member, value in members.items():
        lines += [f"        /// <summary>{_xml(texts[value])}</summary>", f"        {member} = {value},"]
    return lines + ["    }", ""]


def _switch(name: str, doc: str, table: tuple[dict[int, str], str]) -> list[str]:
    texts, other = table
    lines = [f"        /// <summary>{doc}</summary>", f"        public static string {name}(int value)", "        {",
             "            switch (value)", "            {"]
    lines += [f"                case {value}: return {_literal(text)};" for value, text in texts.items()]
    lines += [f"                default: return {_literal(other)};", "            }", "        }", ""]
    return lines


def _delegate_of(name: str, params: list[tuple[str, str]]) -> str:
    form = tuple(ctype for ctype, _ in params)
    if form not in _DELEGATES:
        raise ValueError(f"no delegate for {name}({', '.join(form)}): add its form to _DELEGATES")
    return _DELEGATES[form][0]


def _native_exports(exports: dict[str, list[tuple[str, str]]]) -> list[str]:
    """The delegate types the exports use, a field per export, and
    ResolveAll, which fills them from a loaded library."""
    delegates = {name: _delegate_of(name, params) for name, params in exports.items()}
    lines = ["    /// <summary>The library's exports, as NxAccountSdk.h declares them.</summary>",
             "    sealed partial class NativeExports", "    {"]
    for form, (delegate, params) in _DELEGATES.items():
        if delegate in delegates.values():
            lines += ["        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]",
                      f"        internal delegate int {delegate}({params});", ""]
    lines += [f"        internal {delegate} {name};" for name, delegate in delegates.items()]
    lines += ["", "        /// <summary>Every export resolved from handle; the names of those it lacks go to "
              "missing.</summary>", "        void ResolveAll(IntPtr handle, List<string> missing)", "        {"]
    lines += [f"            {name} = Resolve<{delegate}>(handle, missing, \"{name}\");"
              for name, delegate in delegates.items()]
    return lines + ["        }", "    }", ""]


def generate(header: Path) -> str:
    source = header.read_text(encoding="utf-8")
    results = parse_members(source, "NXACCOUNT_RESULT_CODES")
    notifies = parse_members(source, "NXACCOUNT_NOTIFY_TYPES")
    tables = parse_tables(source)
    lines = [
        f"// Generated from {header.name} by generate_header_tables.py: do not edit.",
        "using System;",
        "using System.Collections.Generic;",
        "using System.Runtime.InteropServices;",
        "",
        "namespace NxAccount",
        "{",
    ]
    lines += _enum("ResultCode", "Result codes of the library's exports (NxAccountResultCode).", results,
                   tables["RESULT_TEXTS"][0])
    lines += _enum("NotifyType", "Notification types of the notify callback (NxAccountNotifyType).", notifies,
                   tables["NOTIFY_TEXTS"][0])
    lines += _native_exports(parse_exports(source))
    lines += ["    /// <summary>The header's names and texts of result codes and notification types.</summary>",
              "    public static class NxAccountTexts", "    {"]
    lines += _switch("ResultName", "The name of a result code, e.g. \"SDK_OK\" for 0; \"unknown\" for others.",
                     tables["RESULT_NAMES"])
    lines += _switch("ResultText", "What a result code means for the application (NxAccountResultText).",
                     tables["RESULT_TEXTS"])
    lines += _switch("NotifyName", "The name of a notification type, e.g. \"NOTIFY_SIGNED_IN\" for 1.",
                     tables["NOTIFY_NAMES"])
    lines += _switch("NotificationText", "What a notification means for the application "
                     "(NxAccountNotificationText).", tables["NOTIFY_TEXTS"])
    lines[-1:] = ["    }", "}"]
    return "\n".join(lines) + "\n"


def main(argv: list[str]) -> int:
    header = Path(argv[1]) if len(argv) > 1 else header_path()
    output = Path(argv[2]) if len(argv) > 2 else HERE / "src" / "HeaderTables.g.cs"
    output.parent.mkdir(parents=True, exist_ok=True)
    generated = generate(header)
    # Unchanged output keeps its time stamp, so builds that compare them stay incremental.
    if not output.exists() or output.read_text(encoding="utf-8") != generated:
        output.write_text(generated, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
