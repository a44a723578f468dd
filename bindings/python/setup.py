"""Builds the package with nxaccount/_header.py generated from the
library's public header (NXACCOUNT_HEADER, default the repository's
include/NxAccountSdk.h)."""
import sys
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py

sys.path.insert(0, str(Path(__file__).resolve().parent))
import generate_header_module  # noqa: E402


class BuildWithHeaderModule(build_py):
    def run(self):
        super().run()
        header = generate_header_module.header_path()
        target = Path(self.build_lib) / "nxaccount" / "_header.py"
        target.write_text(generate_header_module.generate(header), encoding="utf-8")


setup(
    packages=["nxaccount"],
    package_data={"nxaccount": ["py.typed", "*.dll"]},
    cmdclass={"build_py": BuildWithHeaderModule},
)
