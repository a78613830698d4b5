"""Runs the audit's test modules against a built kvr-cli.

usage: python3 run_audit.py KVR_CLI MODULE...
"""

import os
import sys
import unittest

import kvr_cli


def main():
    kvr_cli.KVR_CLI = os.path.abspath(sys.argv[1])
    suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[2:])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
