"""Builds the package; copies the plug-in and the host library into it when a
build of the checkout is there (scripts/run makes build/release), so that the
installed package finds the plug-in inside itself. AVIPLUG_BUILD_DIR names
another folder holding libaviplug.so and libaviplug-host.so."""
import glob
import os
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))


def plugin_files():
    folder = os.environ.get("AVIPLUG_BUILD_DIR",
                            os.path.join(HERE, os.pardir, "build", "release", "bin"))
    plugin = os.path.join(folder, "libaviplug.so")
    if not os.path.exists(plugin):
        return []
    return [plugin] + sorted(glob.glob(os.path.join(folder, "libaviplug-host.so*")))


class BuildWithPlugin(build_py):
    def run(self):
        super().run()
        files = plugin_files()
        if not files:
            print("aviplug: no built plug-in found; the package will look for an installed one")
            return
        target = os.path.join(self.build_lib, "aviplug", "lib")
        os.makedirs(target, exist_ok=True)
        for f in files:
            shutil.copy2(f, target)


setup(cmdclass={"build_py": BuildWithPlugin})
