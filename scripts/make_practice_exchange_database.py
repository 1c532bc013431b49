#!/usr/bin/env python3
"""Writes resources/data/PracticeExchangeDatabase.json, the simulator's shipped exchange history:
common English first names, each under a made-up call of the form <K|W|N><digit>Z<two letters>
(suffixes beginning with Z, drawn from a fixed seed so the file is the same on every run).
The simulator reads only the names from it (operators' names in name exchanges); the call
history file an operator puts beside the program ("NAQPCW.txt") adds real calls.

Run from the repository root:  python3 scripts/make_practice_exchange_database.py
"""
import json
import pathlib
import random

NAMES = """
Adam Al Alan Alex Amy Andy Ann Art Barb Barry Ben Bert Beth Bill Bob Brad Brian Bruce Bud Carl
Carol Chris Chuck Cliff Dale Dan Dave Dean Deb Dennis Dick Don Doug Ed Eric Frank Fred Gary Gene
George Glen Greg Hal Hank Harry Jack Jan Jane Jeff Jerry Jim Joe John Jon Judy Karen Ken Kevin
Kim Larry Lee Len Lou Mark Marty Matt Mel Mike Nancy Ned Nick Norm Pat Paul Pete Phil Ralph Randy
Ray Rich Rick Rob Ron Ross Russ Sam Sandy Scott Steve Stan Sue Ted Tim Tom Tony Vic Walt Will
""".split()


def main():
    rng = random.Random(20261215)
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    database = {}
    for name in NAMES:
        while True:
            call = f"{rng.choice('KWN')}{rng.randrange(10)}Z{rng.choice(letters)}{rng.choice(letters)}"
            if call not in database:
                break
        database[call] = {"Name": name}
    out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "data" / "PracticeExchangeDatabase.json"
    text = json.dumps(dict(sorted(database.items())), indent=4, ensure_ascii=True) + "\n"
    out.write_text(text, encoding="ascii")
    print(f"{out}: {len(database)} calls")


if __name__ == "__main__":
    main()
