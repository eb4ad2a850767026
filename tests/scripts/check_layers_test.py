"""Tests of scripts/check-layers.py on small trees of its own and on ours."""
import contextlib
import importlib.util
import io
import os
import tempfile
import textwrap
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
_spec = importlib.util.spec_from_file_location("check_layers", os.path.join(ROOT, "scripts", "check-layers.py"))
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

# A tree with the shape of ours: a library per folder, the calendar a target
# of its own that the broker links, and one test folder.
TREE = {
    "platform/CMakeLists.txt": "quelmo_library(quelmo_platform DEPS Threads::Threads)",
    "platform/Log.h": "#pragma once",
    "platform/Log.cpp": '#include "platform/Log.h"',
    "engine/wire/CMakeLists.txt": "quelmo_library(quelmo_wire DEPS quelmo_platform OpenSSL::Crypto)",
    "engine/wire/jw_packer.h": "#pragma once",
    "engine/wire/jw_packer.cpp": '#include "engine/wire/jw_packer.h"\n#include "platform/Log.h"',
    "engine/core/CMakeLists.txt": """
        # the calendar is shared with the broker
        quelmo_library(quelmo_core EXCLUDE JQCalendar.cpp DEPS quelmo_wire quelmo_calendar)
        add_library(quelmo_calendar STATIC JQCalendar.cpp)
        target_link_libraries(quelmo_calendar PUBLIC quelmo_platform)""",
    "engine/core/JQCalendar.h": "#pragma once",
    "engine/core/JQCalendar.cpp": '#include "engine/core/JQCalendar.h"',
    "engine/core/JQStock.h": '#pragma once\n#include "engine/wire/jw_packer.h"',
    "engine/core/JQStock.cpp": '#include "engine/core/JQStock.h"\n#include "engine/core/JQCalendar.h"',
    "engine/quote/CMakeLists.txt": "quelmo_library(quelmo_quote DEPS quelmo_core)",
    "engine/quote/JQQuoteHandler.h": "#pragma once",
    "engine/quote/JQQuoteHandler.cpp": '#include "engine/quote/JQQuoteHandler.h"\n#include "engine/core/JQStock.h"',
    "engine/trade/CMakeLists.txt": "quelmo_library(quelmo_trade DEPS quelmo_core)",
    "engine/trade/JQTradeNotifications.h": "#pragma once",
    "engine/trade/JQHTradeMananger.cpp": '#include "engine/trade/JQTradeNotifications.h"',
    "ui/uikit/CMakeLists.txt": "quelmo_library(quelmo_uikit DEPS quelmo_platform)",
    "ui/uikit/View.h": "#pragma once",
    "ui/uikit/View.cpp": '#include "ui/uikit/View.h"',
    "ui/ipo/CMakeLists.txt": "quelmo_library(quelmo_ipo DEPS quelmo_uikit quelmo_core)",
    "ui/ipo/JWIPOCell.h": '#pragma once\n#include "ui/uikit/View.h"',
    "ui/ipo/JWIPOCell.cpp": '#include "ui/ipo/JWIPOCell.h"\n#include "engine/core/JQStock.h"',
    "devbroker/CMakeLists.txt": """
        quelmo_library(quelmo_devbroker EXCLUDE main.cpp DEPS quelmo_wire quelmo_calendar quelmo_platform)
        add_executable(devbroker main.cpp)
        target_link_libraries(devbroker PRIVATE quelmo_devbroker)""",
    "devbroker/Server.h": "#pragma once",
    "devbroker/Server.cpp": '#include "devbroker/Server.h"\n#include "engine/wire/jw_packer.h"\n'
                            '#include "engine/core/JQCalendar.h"',
    "devbroker/main.cpp": '#include "devbroker/Server.h"',
    "tests/support/CMakeLists.txt": """
        add_library(quelmo_test_main STATIC test_main.cpp)
        target_link_libraries(quelmo_test_main PUBLIC GTest::gtest quelmo_platform)""",
    "tests/support/test_main.cpp": '#include "platform/Log.h"',
    "tests/support/Fixture.h": '#pragma once\n#include "devbroker/Server.h"\n#include "engine/core/JQStock.h"',
    "tests/engine/core/CMakeLists.txt": "quelmo_tests(core DEPS quelmo_core quelmo_devbroker)",
    "tests/engine/core/JQStock_test.cpp": '#include "engine/core/JQStock.h"\n#include "tests/support/Fixture.h"',
    "bench/CMakeLists.txt": """
        set(wire_benches wire_codec.cpp)
        quelmo_benchmarks(SOURCES ${wire_benches} DEPS quelmo_wire)
        file(GLOB other_benches CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
        list(REMOVE_ITEM other_benches ${wire_benches})
        if(other_benches)
          quelmo_benchmarks(SOURCES ${other_benches} DEPS quelmo_quote)
        endif()""",
    "bench/wire_codec.cpp": '#include "engine/wire/jw_packer.h"',
}


class CheckLayersTest(unittest.TestCase):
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

    def plant(self, path, include):
        """Appends an include to a file; returns its line number."""
        full = os.path.join(self.root, path)
        with open(full, encoding="utf-8") as f:
            lines = f.read().splitlines()
        lines.append(f'#include "{include}"')
        self.write(path, "\n".join(lines) + "\n")
        return len(lines)

    def check(self, root=None):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(["--root", root or self.root])
        return rc, out.getvalue()

    def assertRefused(self, path, line, edge):
        rc, out = self.check()
        self.assertEqual(rc, 1, out)
        self.assertIn(f"{path}:{line}:", out)
        self.assertIn(edge, out)

    def test_the_small_tree_passes(self):
        self.assertEqual(self.check(), (0, ""))

    def test_an_upward_include_fails_naming_file_line_and_edge(self):
        line = self.plant("engine/core/JQStock.cpp", "ui/ipo/JWIPOCell.h")
        self.assertRefused("engine/core/JQStock.cpp", line, "engine/core -> ui/ipo")
        self.assertIn("ui/ipo is a layer above engine/core", self.check()[1])

    def test_an_upward_include_fails_even_when_the_library_links_it(self):
        self.write("engine/wire/CMakeLists.txt", "quelmo_library(quelmo_wire DEPS quelmo_platform quelmo_core)")
        line = self.plant("engine/wire/jw_packer.cpp", "engine/core/JQStock.h")
        self.assertRefused("engine/wire/jw_packer.cpp", line, "engine/wire -> engine/core")
        self.assertIn("engine/wire/CMakeLists.txt: quelmo_wire links quelmo_core, a layer above", self.check()[1])

    def test_a_sideways_include_fails_unless_the_library_links_it(self):
        line = self.plant("engine/quote/JQQuoteHandler.cpp", "engine/trade/JQTradeNotifications.h")
        self.assertRefused("engine/quote/JQQuoteHandler.cpp", line,
                           "engine/quote -> engine/trade: quelmo_quote does not link quelmo_trade (same level)")
        self.write("engine/quote/CMakeLists.txt", "quelmo_library(quelmo_quote DEPS quelmo_trade quelmo_core)")
        self.assertEqual(self.check(), (0, ""))

    def test_a_layer_above_that_its_library_does_not_link_fails(self):
        self.write("ui/ipo/CMakeLists.txt", "quelmo_library(quelmo_ipo DEPS quelmo_uikit quelmo_wire)")
        self.assertRefused("ui/ipo/JWIPOCell.cpp", 2, "ui/ipo -> engine/core: quelmo_ipo does not link quelmo_core")

    def test_a_screen_layer_reaches_only_the_engine_parts_it_is_allowed(self):
        line = self.plant("ui/ipo/JWIPOCell.cpp", "engine/trade/JQTradeNotifications.h")
        self.assertRefused("ui/ipo/JWIPOCell.cpp", line, "ui/ipo -> engine/trade: ui/ipo reaches no engine/trade")
        # linking the manager does not make the include right; the link line is refused too
        self.write("ui/ipo/CMakeLists.txt", "quelmo_library(quelmo_ipo DEPS quelmo_uikit quelmo_core quelmo_trade)")
        rc, out = self.check()
        self.assertEqual(rc, 1, out)
        self.assertIn("ui/ipo/CMakeLists.txt: quelmo_ipo links quelmo_trade, yet ui/ipo reaches no engine/trade", out)
        self.assertIn(f"ui/ipo/JWIPOCell.cpp:{line}:", out)

    def test_the_toolkit_reaches_none_of_the_engine(self):
        self.write("ui/kit/CMakeLists.txt", "quelmo_library(quelmo_kit DEPS quelmo_uikit)")
        self.write("ui/kit/JWButton.cpp", '#include "ui/uikit/View.h"\n')
        self.assertEqual(self.check(), (0, ""))
        line = self.plant("ui/kit/JWButton.cpp", "engine/core/JQStock.h")
        self.write("ui/kit/CMakeLists.txt", "quelmo_library(quelmo_kit DEPS quelmo_uikit quelmo_core)")
        rc, out = self.check()
        self.assertEqual(rc, 1, out)
        self.assertIn(f"ui/kit/JWButton.cpp:{line}:", out)
        self.assertIn("ui/kit -> engine/core: ui/kit reaches no engine/core", out)
        self.assertIn("ui/kit/CMakeLists.txt: quelmo_kit links quelmo_core, yet ui/kit reaches no engine/core", out)

    def test_the_broker_shares_only_the_wire_and_the_listed_files(self):
        line = self.plant("devbroker/Server.cpp", "engine/core/JQStock.h")
        self.assertRefused("devbroker/Server.cpp", line, "devbroker -> engine/core: the broker shares only")

    def test_production_code_never_includes_test_infrastructure(self):
        line = self.plant("engine/core/JQStock.cpp", "devbroker/Server.h")
        self.assertRefused("engine/core/JQStock.cpp", line, "production code includes test infrastructure")

    def test_a_test_header_is_held_to_what_its_includers_link(self):
        self.write("tests/engine/wire/CMakeLists.txt", "quelmo_tests(wire DEPS quelmo_wire)")
        self.write("tests/engine/wire/jw_packer_test.cpp", '#include "tests/support/Fixture.h"\n')
        rc, out = self.check()
        self.assertEqual(rc, 1, out)
        self.assertIn('tests/support/Fixture.h:2: includes "devbroker/Server.h"', out)
        self.assertIn("wire_tests does not link quelmo_devbroker", out)

    def test_a_benchmark_links_only_what_its_list_gives_it(self):
        line = self.plant("bench/wire_codec.cpp", "engine/core/JQStock.h")
        self.assertRefused("bench/wire_codec.cpp", line, "bench_wire_codec does not link quelmo_core")
        self.write("bench/quote_push.cpp", '#include "engine/quote/JQQuoteHandler.h"\n')
        self.assertNotIn("bench/quote_push.cpp", self.check()[1])

    def test_our_tree_passes(self):
        rc, out = self.check(ROOT)
        self.assertEqual((rc, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
