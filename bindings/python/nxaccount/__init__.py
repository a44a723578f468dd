"""NxAccountSdk for Python: ctypes over the library's C interface.

    import asyncio, nxaccount

    async def main():
        with nxaccount.load() as sdk:          # Init ... Uninit
            result = await sdk.sign_in("10086", "openid", timeout=120)
            print(result.access_code)

    asyncio.run(main())

See docs/binding-python.md.
"""
try:
    from ._header import Notify, Result
except ModuleNotFoundError as error:  # the source tree, never built
    if error.name != f"{__name__}._header":
        raise
    raise ImportError("nxaccount/_header.py is missing: it is generated from NxAccountSdk.h; install the package "
                      "(pip install bindings/python) or, to work from the source tree, run "
                      "python3 bindings/python/generate_header_module.py once") from None
from ._library import library_candidates, library_file_name
from ._sdk import Notification, NxAccount, SignInResult, load
from .errors import (LibraryNotFoundError, NotificationError, NxAccountError, ResultError, StoppedError,
                     SupersededError, notification_text, notify_name, result_name, result_text)

__all__ = [
    "LibraryNotFoundError", "Notification", "NotificationError", "Notify", "NxAccount", "NxAccountError",
    "Result", "ResultError", "SignInResult", "StoppedError", "SupersededError", "library_candidates",
    "library_file_name", "load", "notification_text", "notify_name", "result_name", "result_text",
]
__version__ = "1.0.0"
