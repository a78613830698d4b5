"""Runs the built `kvr-cli dump` on DBF bytes written into a temporary folder.

The binary's path is the first command-line argument of run_audit.py, which
stores it in KVR_CLI before the tests are loaded.
"""

import json
import os
import subprocess
import tempfile
import unittest
from dataclasses import dataclass

KVR_CLI = None


@dataclass
class Outcome:
    status: int
    stdout: bytes
    stderr: bytes

    def document(self):
        return json.loads(self.stdout.decode("utf-8"))


def run(args, *, locale="C", cwd=None) -> Outcome:
    """kvr-cli dump ARGS in a clean environment whose only locale variable
    is LC_ALL."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LANG", "LANGUAGE") and not k.startswith("LC_")}
    env["LC_ALL"] = locale
    done = subprocess.run([KVR_CLI, "dump", *args], capture_output=True,
                          env=env, cwd=cwd, timeout=60)
    return Outcome(done.returncode, done.stdout, done.stderr)


class DumpCase(unittest.TestCase):
    """A test case with a private folder for the files it writes."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="kvr-audit-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def write(self, data: bytes, name="t.dbf") -> str:
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def dump(self, data: bytes, *options, locale="C"):
        """The JSON document of a file that must open."""
        outcome = run(["--json", *options, self.write(data)], locale=locale)
        self.assertEqual(outcome.status, 0, outcome.stderr)
        self.assertEqual(outcome.stderr, b"")
        return outcome.document()

    def assertOpenFails(self, data: bytes, message: str, name="t.dbf"):
        """The open error: the message (with the path for %s) on standard
        error after the line that names the file, nothing on standard
        output, exit status 1."""
        path = self.write(data, name)
        if isinstance(message, str):
            message = message.replace("%s", path)
        self.assertDumpFails([path], message, where=in_file(path))

    def assertDumpFails(self, args, message, *, where=None, cwd=None):
        """Exit status 1, nothing on standard output, and on standard error
        the line that says where the error arose (when `where` is given) and
        the message, nothing else."""
        for json_option in ([], ["--json"]):
            outcome = run([*json_option, *args], cwd=cwd)
            self.assertEqual(outcome.status, 1, outcome)
            self.assertEqual(outcome.stdout, b"")
            text = outcome.stderr.decode("utf-8").rstrip("\n")
            if where is not None:
                first, _, text = text.partition("\n")
                self.assertEqual(first, where)
            if hasattr(message, "fullmatch"):  # a pattern
                self.assertTrue(message.fullmatch(text), text)
            else:
                self.assertEqual(text, message)


def in_file(path):
    """The line that says an error arose in the file at path."""
    return f'Erro no arquivo "{path}".'


def open_failed(path, reason):
    """The line that says why the system refused to open the file at path."""
    return f'Erro ao abrir o arquivo "{path}": {reason}.'
