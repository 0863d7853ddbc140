"""The sample caption rows (sample_rows.txt beside this file), as the C++
benchmarks and tests read them (sample_rows.h)."""
import os

_ROWS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample_rows.txt")


def sample_rows_text(rows):
    """The first `rows` rows as a caption file's bytes, the last unended."""
    with open(_ROWS, "rb") as f:
        return b"\n".join(f.read().split(b"\n")[:rows])
