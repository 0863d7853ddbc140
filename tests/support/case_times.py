"""How long each case of a Python test took, for the test command's summary
of the slowest cases.

  runner = case_times.runner("web page chromium")
  result = runner.run(suite)

The runner is unittest's own, verbose, whose result also writes a line per
case to the file named by $TOLVAREN_CASE_TIMES, when it is set (scripts/test.sh
sets it): seconds, a tab, where the case ran, a tab, its name.
"""
import os
import time
import unittest


def runner(where, stream=None):
    """A verbose TextTestRunner that times each case as `where`'s, writing
    to `stream` [standard error]."""

    class TimedResult(unittest.TextTestResult):
        def startTest(self, test):
            self._started = time.monotonic()
            super().startTest(test)

        def stopTest(self, test):
            super().stopTest(test)
            record(where, test.id().rsplit(".", 1)[-1], time.monotonic() - self._started)

    return unittest.TextTestRunner(stream=stream, verbosity=2, resultclass=TimedResult)


def record(where, name, seconds):
    path = os.environ.get("TOLVAREN_CASE_TIMES")
    if path:
        with open(path, "a") as f:
            f.write("%.2f\t%s\t%s\n" % (seconds, where, name))
