#!/usr/bin/env python3
"""The layer check over small trees: what it must refuse, naming the file and line, and what it
must let through."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layers.py")

TABLE = """\
# layer | folders | may use
base    | base          | -
low     | low           | base
mid     | mid mid2      | low base
high    | mid/high      | mid low base
ui      | ui            | high mid low base
"""


class LayerCheck(unittest.TestCase):
    def make_tree(self, files, table=TABLE):
        root = tempfile.mkdtemp()
        widgets = os.path.join(root, "QtWidgets")
        os.makedirs(widgets)
        open(os.path.join(widgets, "QWidget"), "w").close()
        src = os.path.join(root, "src")
        os.makedirs(src)
        with open(os.path.join(src, "Layers.txt"), "w") as f:
            f.write(table)
        for rel, text in files.items():
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return src, widgets

    def run_check(self, files, table=TABLE):
        src, widgets = self.make_tree(files, table)
        done = subprocess.run([sys.executable, CHECK, src, widgets], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def run_cycles(self, files, table=TABLE):
        src, _widgets = self.make_tree(files, table)
        done = subprocess.run([sys.executable, CHECK, "--folder-cycles", src], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_allowed_includes_pass(self):
        code, out = self.run_check({
            "base/A.h": "#pragma once\n#include <QString>\n",
            "low/B.h": '#include "base/A.h"\n',
            "mid2/C.cpp": '#include "low/B.h"\n#include "base/A.h"\n#include "mid/D.h"\n',
            "mid/D.h": "",
            "mid/high/E.cpp": '#include "mid/D.h"\n#include "Version.h"\n',
            "ui/W.cpp": '#include <QWidget>\n#include <QtWidgets/QLabel>\n#include "mid/high/E.cpp"\n',
        })
        self.assertEqual(code, 0, out)

    def test_refusals_name_file_and_line(self):
        cases = [
            ("upwards", {"low/B.h": "\n\n#include \"mid/D.h\"\n", "mid/D.h": ""}, "low/B.h:3: low includes mid"),
            ("deeper folder is its own layer",
             {"mid/D.cpp": '#include "mid/high/E.h"\n', "mid/high/E.h": ""}, "mid/D.cpp:1: mid includes high"),
            ("sideways to a layer not named", {"low/B.cpp": '#include "ui/W.h"\n', "ui/W.h": ""}, "low includes ui"),
            ("widgets below ui", {"mid/D.cpp": "#include <QWidget>\n"}, "mid/D.cpp:1: mid includes Qt Widgets"),
            ("widgets by module path", {"base/A.cpp": "#include <QtWidgets/QLabel>\n"}, "base includes Qt Widgets"),
            ("a file in no layer", {"elsewhere/X.cpp": ""}, "elsewhere/X.cpp:1: the file lies in no layer"),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                code, out = self.run_check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_pending_lines_only_shrink(self):
        table = TABLE + "pending low/B.h mid/D.h\n"
        code, out = self.run_check({"low/B.h": '#include "mid/D.h"\n', "mid/D.h": ""}, table)
        self.assertEqual(code, 0, out)
        code, out = self.run_check({"low/B.h": "", "mid/D.h": ""}, table)
        self.assertEqual(code, 1, out)
        self.assertIn("pending include low/B.h -> mid/D.h is gone", out)

    def test_malformed_tables_are_refused(self):
        cases = [
            ("a use of a higher layer", "a | a | b\nb | b | -\n", "not lower layers"),
            ("a folder in two layers", "a | a | -\nb | b a/ | a\n", "Layers.txt:2: folder a belongs to layer a already"),
            ("a layer on two lines", "a | a | -\na | b | -\n", "Layers.txt:2: layer a has a line already"),
        ]
        for what, table, expected in cases:
            with self.subTest(what):
                code, out = self.run_check({"a/X.h": ""}, table)
                self.assertNotEqual(code, 0)
                self.assertIn(expected, out)

    def test_a_row_may_name_a_folder_that_has_no_code_yet(self):
        # "later" names the folder "later" and "mid/soon", neither made; the other layers may use it.
        table = TABLE.replace("ui      | ui            | high mid low base",
                              "later   | later mid/soon | mid low base\n"
                              "ui      | ui            | later high mid low base")
        files = {"mid/D.h": '#include "low/B.h"\n', "low/B.h": "", "ui/W.cpp": '#include "later/L.h"\n'}
        for check in (self.run_check, self.run_cycles):
            with self.subTest(check.__name__):
                code, out = check(files, table)
                self.assertEqual(code, 0, out)
        # Once code lands there, the row judges it: mid/soon is its own layer, not mid's.
        files.update({"mid/soon/S.cpp": '#include "mid/D.h"\n#include "ui/W.h"\n', "ui/W.h": ""})
        code, out = self.run_check(files, table)
        self.assertEqual(code, 1, out)
        self.assertIn('mid/soon/S.cpp:2: later includes ui "ui/W.h"', out)
        self.assertNotIn("S.cpp:1", out)
        files["mid/D.h"] += '#include "mid/soon/S.h"\n'
        files["mid/soon/S.h"] = ""
        code, out = self.run_check(files, table)
        self.assertIn('mid/D.h:2: mid includes later "mid/soon/S.h"', out)


    def test_folder_cycles_are_refused_within_one_layer_and_through_others(self):
        cases = [
            ("two folders of one layer",
             {"mid/D.h": '#include "mid2/C.h"\n', "mid2/C.h": '\n#include "mid/D.h"\n'},
             "folder cycle mid -> mid2 -> mid: mid/D.h:1 includes mid2/C.h; mid2/C.h:2 includes mid/D.h"),
            ("through a third folder",
             {"low/A.h": '#include "low/sub/B.h"\n', "low/sub/B.h": '#include "low/other/C.h"\n',
              "low/other/C.h": '#include "low/A.h"\n'},
             "folder cycle low -> low/sub -> low/other -> low"),
        ]
        table = TABLE + "deep | low/sub low/other | low base\n"
        for what, files, expected in cases:
            with self.subTest(what):
                code, out = self.run_cycles(files, table)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_one_way_folders_and_missing_targets_pass_the_cycle_check(self):
        code, out = self.run_cycles({
            "mid/D.h": '#include "mid2/C.h"\n#include "mid/E.h"\n#include "generated/Version.h"\n',
            "mid/E.h": '#include "mid/D.h"\n',  # within one folder: no cycle between folders
            "mid2/C.h": '#include "low/B.h"\n#include <QString>\n',
            "low/B.h": "",
        })
        self.assertEqual(code, 0, out)
        self.assertIn("0 folder cycles", out)


if __name__ == "__main__":
    unittest.main()
