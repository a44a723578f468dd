"""Run by scripts/test-bindings.sh with an installed wheel's Python: an app id
that is not text or holds NUL is refused, and the kit sees no sign-in.

    python installed_refusals.py

Python puts this file's folder first on the path, so `kit` is the tests'
kit.py, and `nxaccount` the installed package (the source package is one
folder up).
"""
import asyncio

import nxaccount
from kit import Kit

sdk = nxaccount.load()
kit = Kit()
kit.service()
assert sdk.init() == 0
for app_id in (5, "100\x0086"):
    try:
        asyncio.run(sdk.sign_in(app_id, "openid"))
        print("sent", repr(app_id))
    except (TypeError, ValueError) as error:
        print(f"refused {type(error).__name__}: {error}")
print("sign-in requests:", len(kit.sign_in_requests()))
