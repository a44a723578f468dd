"""The package's names and texts are the header's: a small C program
built against NxAccountSdk.h prints what its static inline functions
return, and the generated table must say the same."""
from __future__ import annotations

import json
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import nxaccount

# The header the package was generated from, found as build_backend.py finds it. The
# generator's folder goes last on the path, so that `nxaccount` stays the
# built package.
sys.path.append(str(Path(__file__).resolve().parents[1]))
from generate_header_module import header_path, parse_exports, parse_list  # noqa: E402

HEADER = header_path()
OTHER_VALUES = [-2, 4, 14, 99, 70001]  # no name in the header

PROGRAM = r"""
#include <stdio.h>
#include "NxAccountSdk.h"
static void Text(const char* s) {
    putchar('"');
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\') putchar('\\');
        putchar(*s);
    }
    putchar('"');
}
int main(void) {
    static const int values[] = {VALUES};
    printf("[");
    for (unsigned i = 0; i < sizeof values / sizeof values[0]; ++i) {
        printf("%s[%d,", i ? "," : "", values[i]);
        Text(NxAccountResultName(values[i])); putchar(','); Text(NxAccountResultText(values[i])); putchar(',');
        Text(NxAccountNotifyName(values[i])); putchar(','); Text(NxAccountNotificationText(values[i]));
        printf("]");
    }
    printf("]\n");
    return 0;
}
"""


@pytest.mark.skipif(shutil.which("cc") is None, reason="no C compiler")
def test_names_and_texts_match_the_header(tmp_path):
    values = sorted({*map(int, nxaccount.Result), *map(int, nxaccount.Notify), *OTHER_VALUES})
    source = tmp_path / "texts.c"
    source.write_text(PROGRAM.replace("VALUES", ",".join(map(str, values))))
    subprocess.run(["cc", "-std=c99", f"-I{HEADER.parent}", str(source), "-o", str(tmp_path / "texts")],
                   check=True)
    printed = json.loads(subprocess.run([str(tmp_path / "texts")], capture_output=True, text=True,
                                        check=True).stdout)
    for value, name, text, notify_name, notification_text in printed:
        assert (nxaccount.result_name(value), nxaccount.result_text(value)) == (name, text), value
        assert (nxaccount.notify_name(value), nxaccount.notification_text(value)) == (
            notify_name, notification_text), value
    assert nxaccount.ResultError(13).text == nxaccount.result_text(13)


def test_every_notification_type_of_the_header_has_one_place_in_the_package():
    # nxaccount.Notify is generated from the header: a type added there fails
    # here until nxaccount/_sdk.py gives it its place.
    from nxaccount import _sdk

    kinds = {"NOTIFY_SIGNED_IN": {nxaccount.Notify.NOTIFY_SIGNED_IN}, "_SIGN_IN_FAILURES": _sdk._SIGN_IN_FAILURES,
             "_LISTENERS_ONLY": _sdk._LISTENERS_ONLY}
    for notify_type in nxaccount.Notify:
        places = [kind for kind, types in kinds.items() if notify_type in types]
        assert len(places) == 1, f"{notify_type.name} is in {places or 'none'} of nxaccount/_sdk.py"


def test_the_generator_reads_a_declaration_over_several_lines():
    assert parse_exports("NXACCOUNT_API int F(const char* a,\n    int b);\nNXACCOUNT_API int G(void);\n") == {
        "F": [("const char*", "a"), ("int", "b")], "G": []}


@pytest.mark.parametrize("source, refusal", [
    # A parameter of a form that ctypes and C# would get wrong is refused, not skipped.
    ("NXACCOUNT_API int F(void (*callback)(int));\n", "cannot read the parameters of F"),
    ("NXACCOUNT_API int F(const char*);\n", "cannot read the parameter 'const char\\*'"),
    ("", "no NXACCOUNT_API declarations"),
])
def test_the_generator_refuses_a_declaration_it_cannot_read(source, refusal):
    with pytest.raises(ValueError, match=refusal):
        parse_exports(source)


def test_the_generator_refuses_a_row_it_cannot_read():
    source = ('#define NXACCOUNT_NOTIFY_TYPES(X) \\\n    /** a. */ \\\n    X(NOTIFY_A, 1, "A: one.") \\\n'
              '    X(NOTIFY_B, 2, B_TEXT)\n')
    with pytest.raises(ValueError, match="a row that is not"):
        parse_list(source, "NXACCOUNT_NOTIFY_TYPES")
    assert parse_list(source.replace("B_TEXT", '"B: " "two."'), "NXACCOUNT_NOTIFY_TYPES") == [
        ("NOTIFY_A", 1, "A: one."), ("NOTIFY_B", 2, "B: two.")]
