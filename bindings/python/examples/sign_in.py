"""An application's sign-in, as a program outside the repository runs it
with the platform wheel installed: the library comes from the package, the
base library from the loader's path. docs/binding-python.md ("Run your
application against the kit") runs it against the test kit."""
import asyncio
import sys

import nxaccount


async def main() -> int:
    with nxaccount.load() as sdk:  # no path: the package's own library first
        print("library:", sdk.library_path)
        try:
            result = await sdk.sign_in("10086", "openid profile", timeout=60)
        except nxaccount.NxAccountError as error:
            print("sign-in failed:", error)
            return 1
        print("access code", result.access_code[:4] + "...", "for", result.account_info["displayName"])
    return 0


sys.exit(asyncio.run(main()))
