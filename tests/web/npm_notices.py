#!/usr/bin/python3
"""Writes tests/web/THIRD-PARTY-NOTICES.txt from tests/web/package-lock.json:
each npm package the page tests install, its version and its licence as its
authors declare it. scripts/web-test-packages.sh checks that the file says
what this writes, so a change of the lockfile brings its notices along.
  tests/web/npm_notices.py > tests/web/THIRD-PARTY-NOTICES.txt
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

with open(os.path.join(HERE, "package-lock.json")) as f:
    packages = json.load(f)["packages"]
print("What the page tests install from npm, to drive Firefox: none of it is")
print("part of the program, the site or any package the project ships.")
print("Each package's licence text is in its folder under build-web/npm/node_modules.")
print()
for path, package in sorted(packages.items()):
    if path:  # "" is the tests' own package.json
        print("%s %s: %s" % (path.split("node_modules/")[-1], package["version"], package.get("license", "no licence declared")))
