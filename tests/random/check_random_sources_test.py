#!/usr/bin/env python3
"""The random-source check finds each forbidden source and passes clean code and comments."""
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_random_sources as check  # noqa: E402

CASES = [
    ("int x = rand();", True),
    ("std::random_device rd;", True),
    ("auto v = QRandomGenerator::global()->generate();", True),
    ("std::minstd_rand m_rand{1};", False),
    ("std::uniform_int_distribution<int> d(0, 9);", True),
    ("quint32 w = PracticeRandom::shared().word();", False),
    ("// never rand() here", False),
    ("double operand(double x);", False),
]


def main():
    failures = 0
    for text, offending in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            (root / "practice").mkdir()
            (root / "practice" / "X.cpp").write_text(text + "\n")
            found = bool(check.offences(root))
            if found != offending:
                print(f"FAIL: {text!r}: found={found}, expected {offending}")
                failures += 1
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
