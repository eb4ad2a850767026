"""Tests of scripts/check-colours.py on a small tree of its own and on ours."""
import contextlib
import importlib.util
import io
import os
import tempfile
import textwrap
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
_spec = importlib.util.spec_from_file_location("check_colours", os.path.join(ROOT, "scripts", "check-colours.py"))
check_colours = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_colours)

# A palette, a screen using it by name, a theme reader building colours from
# data, and the ways of naming a colour that are not literals.
TREE = {
    "ui/uikit/Color.h": """
        struct Color {
          static constexpr Color black() { return {0, 0, 0, 1}; }
          static constexpr Color whiteColor() { return {1, 1, 1, 1}; }
        };""",
    "ui/uikit/Palette.h": """
        inline constexpr Color kScreenBackground = Color::rgb(30, 33, 39);
        inline constexpr Color kBlack35 = Color{0, 0, 0, 0.35};
        inline constexpr Color kHalfGrey = Color::white(0.5, 1);""",
    "ui/quote/QuoteStyle.h": """
        inline const Color kBackground = uikit::palette::kScreenBackground;
        inline const Color kText = Color::whiteColor();
        inline const Rect kFrame{0, 0, 320, 44};
        inline const Rect kDot{0.5, 0.5, 1, 1};  // a rectangle, on a line without the colour type""",
    "ui/quote/JWQuoteView.cpp": """
        #include "ui/quote/QuoteStyle.h"
        // Was Color::rgb(30, 33, 39) and "#1e2127" before it was named.
        void JWQuoteView::drawRect(GraphicsContext& c) {
          c.setFillColor(palette::kSelectionBlue.withAlpha(0.35));
          c.setFillColor(Color::whiteColor().withAlpha(1.0 - 0.07 * behind));
          c.fillRect({0.5, 0.5, 21, 21});
          image.fill(Qt::transparent);
          label->setText("#1");  /* Color::rgb(1, 2, 3) */
        }""",
    "ui/kit/ThemeManager.cpp": """
        uikit::Color colourOf(const std::string& text) {
          return uikit::Color{rgb[0], rgb[1], rgb[2], 1};
        }
        uikit::Color fromComponents(double r, double g, double b) { return uikit::Color::rgb(r, g, b); }""",
    "ui/bench/ui_table_frame.cpp": "c.setFillColor(uikit::Color::rgb(50, 54, 62));",
    "tests/ui/quote/JWQuoteView_test.cpp": "EXPECT_EQ(rgbAt(image, 1, 1), Color::rgb(30, 33, 39));",
}

# Each form of literal, planted as one line of a screen.
PLANTED = [
    ("c.setFillColor(Color::rgb(30, 33, 39));", "Color::rgb(30"),
    ("c.setFillColor(uikit::Color::rgb(0, 0, 0, 0.4));", "Color::rgb(0"),
    ("label->setShadowColor(Color::white(0, 0.5));", "Color::white(0"),
    ("c.setFillColor(Color{0.35, 0.55, 0.9, 0.18});", "Color{0.35"),
    ("c.setFillColor(Color(0, 0, 0, 0));", "Color(0"),
    ("const Color kShade{0, 0, 0, 0.35};", "{0, 0, 0, 0.35}"),
    ("Color activeFill() { return {0.18, 0.19, 0.23, 1}; }", "{0.18, 0.19, 0.23, 1}"),
    ("const uikit::Color red = kRed, pale{0.59375, 1, 1, 1};", "{0.59375, 1, 1, 1}"),
    ("image.fill(QColor(10, 200, 10));", "QColor(10"),
    ('image.fill(QColor("#336699"));', '"#336699"'),
    ("image.fill(QColor::fromRgbF(0.1, 0.2, 0.3));", "QColor::fromRgbF(0.1"),
    ("image.setPixel(0, 0, qRgba(1, 2, 3, 4));", "qRgba(1"),
    ('style.setProperty("color", "#1e2127");', '"#1e2127"'),
    ('style.setProperty("color", "#fff");', '"#fff"'),
]


class CheckColoursTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        for path, text in TREE.items():
            self.write(path, textwrap.dedent(text).strip() + "\n")

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def plant(self, path, line):
        """Appends a line to a file (made when missing); returns its line number."""
        full = os.path.join(self.root, path)
        lines = []
        if os.path.exists(full):
            with open(full, encoding="utf-8") as f:
                lines = f.read().splitlines()
        lines.append(line)
        self.write(path, "\n".join(lines) + "\n")
        return len(lines)

    def check(self, root=None):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_colours.main(["--root", root or self.root])
        return rc, out.getvalue()

    def test_the_small_tree_passes(self):
        self.assertEqual(self.check(), (0, ""))

    def test_every_form_of_literal_fails_naming_file_line_and_literal(self):
        screen = "ui/quote/JWQuoteView.cpp"
        for code, shown in PLANTED:
            with self.subTest(code=code):
                self.write(screen, textwrap.dedent(TREE[screen]).strip() + "\n")
                line = self.plant(screen, code)
                rc, out = self.check()
                self.assertEqual(rc, 1, out)
                self.assertEqual(out.count("\n"), 1, out)
                self.assertIn(f"{screen}:{line}: colour literal outside the palette", out)
                self.assertIn(shown, out)

    def test_headers_and_the_app_are_held_too(self):
        style = self.plant("ui/quote/QuoteStyle.h", "inline const Color kFrame = Color::rgb(45, 45, 45);")
        main = self.plant("app/main.cpp", "window.setBackgroundColor(uikit::Color::rgb(0, 0, 0));")
        rc, out = self.check()
        self.assertEqual(rc, 1, out)
        self.assertIn(f"ui/quote/QuoteStyle.h:{style}:", out)
        self.assertIn(f"app/main.cpp:{main}:", out)

    def test_a_literal_after_a_comment_on_its_line_still_fails(self):
        line = self.plant("ui/quote/JWQuoteView.cpp", "/* the rim */ c.setStrokeColor(Color::rgb(1, 2, 3));")
        self.assertIn(f"ui/quote/JWQuoteView.cpp:{line}:", self.check()[1])

    def test_only_the_palette_and_the_colour_type_hold_literals(self):
        self.plant("ui/uikit/Palette.h", "inline constexpr Color kNew = Color::rgb(1, 2, 3);")
        self.assertEqual(self.check(), (0, ""))
        line = self.plant("ui/uikit/View.cpp", "const Color kNew = Color::rgb(1, 2, 3);")
        self.assertIn(f"ui/uikit/View.cpp:{line}:", self.check()[1])

    def test_the_count_reports_literals_and_files(self):
        self.plant("ui/quote/JWQuoteView.cpp", "c.setFillColor(Color::rgb(1, 2, 3)); c.setStrokeColor(Color::white(1, 1));")
        self.plant("ui/kit/JWView.cpp", 'style = "#abcdef";')
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_colours.main(["--root", self.root, "--count"])
        self.assertEqual((rc, out.getvalue()), (0, "3 colour literals in 2 files\n"))

    def test_our_tree_passes(self):
        self.assertEqual(self.check(ROOT), (0, ""))


if __name__ == "__main__":
    unittest.main()
