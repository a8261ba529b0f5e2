#!/usr/bin/env python3
"""The gallery's checks of its pictures, on small pictures made for each case: a window's
picture is transparent outside its shape, and one colour inside it is a window never painted."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gallery  # noqa: E402


def faults(path, expected):
    found = gallery.picture_facts(path)
    return [fault for check in gallery.PICTURE_CHECKS if (fault := check(found, expected))]


class PictureChecks(unittest.TestCase):
    # (what, ImageMagick drawing of a 40 x 20 picture, the size expected, blank)
    CASES = (
        ("a rounded window never painted: black inside, transparent corners",
         ["xc:none", "-fill", "black", "-draw", "roundrectangle 0,0,39,19,6,6"], (40, 20), True),
        ("the same window with its text drawn",
         ["xc:none", "-fill", "black", "-draw", "roundrectangle 0,0,39,19,6,6", "-fill", "white", "-draw",
          "rectangle 10,8 20,11"], (40, 20), False),
        ("a square window of one colour", ["xc:#F0F0F0"], (40, 20), True),
        ("a square window with a line of text", ["xc:#F0F0F0", "-fill", "black", "-draw", "rectangle 4,4 30,8"],
         (40, 20), False),
    )

    def test_a_picture_of_one_colour_inside_its_shape_is_blank(self):
        with tempfile.TemporaryDirectory() as folder:
            for what, drawing, expected, blank in self.CASES:
                with self.subTest(what):
                    path = os.path.join(folder, "case.png")
                    # Hard edges, as the session's pictures have: a pixel is inside or outside.
                    subprocess.run(["convert", "-size", "40x20", "+antialias", *drawing, "PNG32:" + path],
                                   check=True, timeout=60)
                    found = faults(path, expected)
                    self.assertEqual(any("blank" in f for f in found), blank, found)
                    self.assertFalse([f for f in found if "blank" not in f])


if __name__ == "__main__":
    unittest.main()
