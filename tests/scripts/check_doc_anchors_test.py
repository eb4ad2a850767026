"""Tests of scripts/check-doc-anchors.py on small documents of its own and on ours."""
import importlib.util
import os
import tempfile
import textwrap
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
_spec = importlib.util.spec_from_file_location("check_doc_anchors", os.path.join(ROOT, "scripts", "check-doc-anchors.py"))
check_doc_anchors = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_doc_anchors)

SOURCE = """\
#include "engine/core/JQStock.h"

void JQStock::setPrice(uint32_t p) {
  storePrices(p);
}
"""


class CheckDocAnchorsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        os.makedirs(os.path.join(self.root, "engine/core"))
        with open(os.path.join(self.root, "engine/core/JQStock.cpp"), "w") as f:
            f.write(SOURCE)
        self.saved_root = check_doc_anchors.ROOT
        check_doc_anchors.ROOT = self.root

    def tearDown(self):
        check_doc_anchors.ROOT = self.saved_root
        self.dir.cleanup()

    def check(self, text):
        with open(os.path.join(self.root, "doc.md"), "w") as f:
            f.write(textwrap.dedent(text))
        return check_doc_anchors.check("doc.md")[1]

    def test_an_anchor_on_the_line_of_the_name_beside_it_holds(self):
        cases = [
            "The setter (`JQStock::setPrice`, `engine/core/JQStock.cpp:3`) stores it.\n",
            "- a list item naming `storePrices`\n  across lines (`engine/core/JQStock.cpp:4`)\n",
            "| the setter | `engine/core/JQStock.cpp:3-4` | `setPrice` |\n",
        ]
        for text in cases:
            with self.subTest(text=text):
                self.assertEqual(self.check(text), [])

    def test_an_anchor_that_drifted_or_names_nothing_fails(self):
        cases = {
            # The code moved a line down; the word check alone would pass it.
            "The setter (`JQStock::setPrice`, `engine/core/JQStock.cpp:4`).\n": "holds none of the names",
            "The setter stores it (`engine/core/JQStock.cpp:3`).\n": "names nothing",
            # A name in another paragraph is not beside it.
            "`JQStock::setPrice` is the setter.\n\nIt is here (`engine/core/JQStock.cpp:3`).\n": "names nothing",
            # Each anchor has its own names: the first one's do not hold for the second.
            "`setPrice` (`engine/core/JQStock.cpp:3`), (`engine/core/JQStock.cpp:1`)\n": "names nothing",
            "Blank (`setPrice`, `engine/core/JQStock.cpp:2`).\n": "blank or only punctuation",
            "Gone (`setPrice`, `engine/core/JQGone.cpp:3`).\n": "no file",
            # The folders of a path written beside it are not names: an anchor
            # that drifted onto an include line does not hold by them.
            "`setPrice` (see `engine/core/JQTradeManager.h`), here `engine/core/JQStock.cpp:1`.\n": "holds none of the names",
        }
        for text, problem in cases.items():
            with self.subTest(text=text):
                problems = self.check(text)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(problem, problems[0])

    def test_our_guide_passes(self):
        check_doc_anchors.ROOT = self.saved_root
        anchors, problems = check_doc_anchors.check("docs/ARCHITECTURE.md")
        self.assertGreater(anchors, 40)
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
