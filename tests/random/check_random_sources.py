#!/usr/bin/env python3
"""Fails when the simulator, its audio or the contests' exchange generators draw chance from an
unseeded or system source (rand, random_device, QRandomGenerator) or a library distribution:
their draws go through the one seeded engine (model/PracticeRandom), so one seed replays a run.
Seeded engines of the audio chain's own (its noise generators) stay allowed."""
import pathlib
import re
import sys

FOLDERS = ["practice", "audio/dsp", "contest/practice"]
FORBIDDEN = re.compile(
    r"\b(?:std::)?(?:s?rand|random|drand48|arc4random\w*)\s*\(|random_device|QRandomGenerator"
    # the standard distributions differ between libraries: one seed would not give one run
    r"|std::\w+_distribution"
)


def offences(src: pathlib.Path):
    found = []
    for folder in FOLDERS:
        root = src / folder
        if not root.is_dir():
            continue
        for path in sorted(root.rglob("*")):
            if path.suffix not in (".h", ".cpp", ".hpp", ".inc"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                code = line.split("//", 1)[0]
                if FORBIDDEN.search(code):
                    found.append(f"{path.relative_to(src)}:{number}: {line.strip()}")
    return found


def main():
    src = pathlib.Path(sys.argv[1])
    found = offences(src)
    for line in found:
        print("random source other than PracticeRandom:", line)
    if not src.joinpath("practice").is_dir():
        print("no practice folder under", src)
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
