#!/usr/bin/env python3
"""Stays a set time on each of the program's live screens and samples what
it costs there: resident memory, CPU time and voluntary context switches
of the program's process, read from /proc. Drives the window with the
walk-through's helpers (scripts/walk.py). Started by scripts/soak.sh.

Per screen it prints MB per hour (the least-squares slope of the resident
memory after the warm-up), % of one core, wakeups a second of all the
program's threads and of its main thread, and the machine's load average
over the stay. Every sample goes to samples.csv in the output folder."""

import argparse
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402  (the window, its pictures and the steps)

TICKS = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


# ---- what the process costs


class Sample:
    def __init__(self, pid, before=None):
        self.at = time.monotonic()
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # utime and stime are fields 14 and 15 of the line; 3 is the first after the name.
        self.cpu = (int(fields[11]) + int(fields[12])) / TICKS
        with open("/proc/%d/statm" % pid) as f:
            self.rss_mb = int(f.read().split()[1]) * PAGE_KB / 1024.0
        # Wakeups add up per thread since the sample before: a thread that
        # ended since takes its count with it, one that started brings all
        # of its own (it started within the interval).
        self.per_thread = {}
        self.main_wakeups = 0
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            n = int(line.split()[1])
                            self.per_thread[tid] = n
                            if tid == str(pid):
                                self.main_wakeups = n
            except FileNotFoundError:
                pass  # a thread that ended meanwhile
        if before is None:
            self.wakeups = sum(self.per_thread.values())
        else:
            # A count below the one before is a new thread with a reused id.
            self.wakeups = before.wakeups + sum(
                n - before.per_thread.get(tid, 0) if n >= before.per_thread.get(tid, 0) else n
                for tid, n in self.per_thread.items())
        self.load = os.getloadavg()[0]


def slope_per_hour(samples):
    """Least-squares slope of resident memory, MB an hour."""
    if len(samples) < 2:
        return float("nan")
    n = len(samples)
    mt = sum(s.at for s in samples) / n
    mr = sum(s.rss_mb for s in samples) / n
    num = sum((s.at - mt) * (s.rss_mb - mr) for s in samples)
    den = sum((s.at - mt) ** 2 for s in samples)
    return num / den * 3600 if den else float("nan")


class Stay:
    """One screen's samples; the figures of the part after the warm-up."""

    def __init__(self, name, pid, minutes, warmup, interval, csv):
        self.name, self.pid = name, pid
        self.minutes, self.warmup, self.interval = minutes, warmup, interval
        self.csv = csv
        self.samples = []

    def run(self, hands=None):
        """Samples until the stay ends; `hands(stop)` (a user's gestures)
        runs beside it meanwhile and returns once `stop` is set. What
        stopped the gestures early, if anything, is kept in `self.failed`."""
        self.failed = None
        stop = threading.Event()

        def gesture():
            try:
                hands(stop)
            except (walk.StepFailed, subprocess.CalledProcessError, OSError) as e:
                self.failed = "the gestures stopped: %s" % e

        gestures = threading.Thread(target=gesture) if hands else None
        if gestures:
            gestures.start()
        try:
            self.sample()
        finally:
            stop.set()
            if gestures:
                gestures.join()

    def sample(self):
        start = time.monotonic()
        end = start + self.minutes * 60
        while True:
            s = Sample(self.pid, self.samples[-1] if self.samples else None)
            self.samples.append(s)
            self.csv.write("%s,%.1f,%.2f,%.3f,%d,%d,%.2f\n" % (self.name, s.at - start, s.rss_mb, s.cpu, s.wakeups,
                                                                s.main_wakeups, s.load))
            self.csv.flush()
            if s.at >= end:
                break
            time.sleep(max(0.0, min(self.interval, end - time.monotonic())))

    def figures(self):
        start = self.samples[0].at
        warm = [s for s in self.samples if s.at - start >= self.warmup * 60] or self.samples[-2:]
        first, last = warm[0], warm[-1]
        span = max(last.at - first.at, 1e-9)
        return {
            "screen": self.name,
            "minutes": (last.at - first.at) / 60,
            "rss": last.rss_mb,
            "mb_per_hour": slope_per_hour(warm),
            "growth": last.rss_mb - first.rss_mb,
            "cpu": 100 * (last.cpu - first.cpu) / span,
            "wakeups": (last.wakeups - first.wakeups) / span,
            "main_wakeups": (last.main_wakeups - first.main_wakeups) / span,
            "load": sum(s.load for s in warm) / len(warm),
        }


# ---- getting to each screen (points of the 568-point screen, as walk.py)
#
# The screens are visited in this order whatever order they are asked in,
# each from where the one before it left the program: the watch list, the
# quote screen of its first stock (00700) and its tabs, the landscape
# chart, the Hong Kong ticket and its today's orders, the US ticket (AAPL,
# the watch list's sixth row), then the side menu's screens.

WATCH_VALUES = (230, 107, 310, 350)
TICKET_BUY = (12, 266, 152, 302)


def change_box(p):
    # A row's change: red or green, or grey while the price has not moved.
    return walk.saturated(p) or (60 <= min(p) and max(p) <= 140 and max(p) - min(p) < 20)


def on_watch_list(p):
    # Coloured boxes alone are too few before the first moves, and the side
    # menu's names, slid over the column, are as many.
    return p.count(WATCH_VALUES, change_box) > 4000


def on_ticket(p):
    return p.count(TICKET_BUY, lambda q: q[2] > 180 and q[0] < 60) > 2500


def tab_lit(pic, x, y):
    return pic.count((x - 20, y, x + 20, y + 1), walk.textlike) > 3


def details_tab_bar(pic):
    """The top row of the details and news tabs' labels: the first below the
    navigation bar where one of them is lit on the bar's grey."""
    for y in range(66, 560):
        if 55 <= pic.mean((0, y, 320, y + 2))[0] <= 70 and (tab_lit(pic, 80, y) or tab_lit(pic, 240, y)):
            return y
    return None


class Route:
    def __init__(self, win):
        self.win = win
        self.at = "watch"

    def leave_landscape(self):
        # The window has turned: the back button sits at its top right.
        if self.at.startswith("landscape"):
            self.win.tap(538, 14)
            time.sleep(3.0)  # the turn back to portrait
            self.at = "quote-minute"

    def back_to_watch(self):
        win = self.win
        self.leave_landscape()
        if self.at in ("hk-ticket", "us-ticket", "today-orders"):
            # The ticket stands whole here (no strip to tap, as the walk has):
            # an order confirmation a stray tap opened is cancelled first.
            if walk.alert_shown(win.grab()):
                win.tap(92, 397)
                time.sleep(0.8)
        for _ in range(4):
            if on_watch_list(win.grab()):
                break
            win.tap(25, 42)
            time.sleep(1.2)
        win.wait("the watch list", on_watch_list, timeout=10)
        self.at = "watch"

    def quote(self, row_y=125):
        if self.at.startswith(("quote", "landscape")):
            self.leave_landscape()
            return
        self.back_to_watch()
        self.win.tap(80, row_y)
        walk.step_quote(self.win, "soak", chart=False)
        walk.dismiss_tips(self.win, 1.5)

    def ticket(self):
        win = self.win
        win.tap(290, 42)
        pic = win.wait("the ticket or the trade-password prompt", lambda p: walk.alert_shown(p) or on_ticket(p))
        if walk.alert_shown(pic):
            walk.enter_trade_password(win)
        win.wait("the ticket", lambda p: not walk.alert_shown(p) and (walk.tip_shown(p) or on_ticket(p)))
        walk.dismiss_tips(win, 2.5)

    def menu(self, y, scrolled=False):
        if self.at in ("hk-ticket", "us-ticket", "today-orders") or self.at.startswith(("quote", "landscape")):
            self.back_to_watch()
        walk.open_menu_item(self.win, y, scrolled)
        walk.dismiss_tips(self.win, 1.5)

    def go(self, name):
        win = self.win
        if name == "watch":
            self.back_to_watch()
        elif name == "quote-minute":
            self.quote()
            win.tap(20, 189)  # 分时
        elif name == "quote-kline":
            self.quote()
            win.tap(123, 189)  # 日K: candles, the volume pane and the indicator pane
        elif name in ("quote-details", "quote-news"):
            self.quote()
            if self.at not in ("quote-details", "quote-news"):
                win.tap(20, 189)
                time.sleep(0.5)
                win.swipe(160, 500, 160, 240)  # the tabs below the chart up the screen
                time.sleep(1.5)
            # The tab bar has moved up with the table: find its row, tap the
            # tab and see its label lit.
            y = details_tab_bar(win.grab())
            if y is None:
                raise walk.StepFailed("no details and news tab bar on the quote screen")
            x = 80 if name == "quote-details" else 240
            win.tap(x, y + 4)
            win.wait("the %s tab" % name, lambda p: tab_lit(p, x, y))
        elif name in ("landscape", "landscape-pan"):
            if self.at in ("quote-details", "quote-news"):
                # Scrolled there, the chart's tabs are off the screen and its
                # rows lie where they were.
                self.back_to_watch()
            self.quote()
            win.tap(20 if name == "landscape" else 123, 189)  # the minute chart, or day bars
            time.sleep(0.5)
            # A double tap on the chart turns it to the landscape screen.
            win.xdo("mousemove", "--window", win.id, 90, 260, "click", "--repeat", "2", "--delay", "80", 1)
            win.wait("the landscape chart", lambda p: p.width > p.height, timeout=10)
        elif name == "hk-ticket":
            self.quote()
            self.ticket()
        elif name == "today-orders":
            if self.at != "hk-ticket":
                self.quote()
                self.ticket()
            win.tap(295, 42)
        elif name == "us-ticket":
            self.back_to_watch()
            self.quote(385)
            self.ticket()
        elif name == "positions":
            self.menu(269)
        elif name == "ipo":
            self.menu(523, scrolled=True)
        elif name == "still":
            # The settings page: nothing on it takes pushes or moves.
            if self.at not in ("positions", "ipo"):
                self.menu(269)
            win.tap(25, 42)
            time.sleep(1.0)
            win.tap(216, 42)
        time.sleep(2.0)
        walk.dismiss_tips(win, 1.0)
        self.at = name


# The turned window's chart, in its own points: a user pinching it out to
# the longest history with the wheel, then dragging it both ways.
LANDSCAPE_CHART = (284, 150)


def pan_and_pinch(win, stop):
    x, y = LANDSCAPE_CHART
    # A coach mark takes every touch until it is closed.
    walk.dismiss_tips(win, 1.0)
    win.xdo("mousemove", "--window", win.id, x, y, "click", "--repeat", "12", "--delay", "60", 5)
    reach, steps = 200, 40
    while not stop.is_set():
        for sign in (1, -1):
            win.xdo("mousemove", "--window", win.id, x + sign * reach // 2, y, "mousedown", 1)
            for i in range(1, steps + 1):
                win.xdo("mousemove", "--window", win.id, x + sign * (reach // 2 - reach * i // steps), y)
                time.sleep(1 / 60)
            win.xdo("mouseup", 1)
            if stop.wait(1.0):
                return


# Screens whose stay has a user's hands on it.
HANDS = {"landscape-pan": pan_and_pinch}

SCREENS = ["watch", "quote-minute", "quote-kline", "quote-details", "quote-news", "landscape", "landscape-pan",
           "hk-ticket", "today-orders", "us-ticket", "positions", "ipo", "still"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out")
    parser.add_argument("--pid", type=int)
    parser.add_argument("--push-ms", type=int, default=1000)
    parser.add_argument("--watch-rows", type=int, default=0)
    parser.add_argument("--minutes", type=float, default=15)
    parser.add_argument("--warmup", type=float, default=5)
    parser.add_argument("--interval", type=float, default=5)
    parser.add_argument("--screens", default=",".join(SCREENS))
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SCREENS))
        return 0
    asked = [s for s in args.screens.split(",") if s]
    unknown = [s for s in asked if s not in SCREENS]
    if unknown:
        print("soak: unknown screens %s (known: %s)" % (", ".join(unknown), ", ".join(SCREENS)), file=sys.stderr)
        return 2
    wanted = [s for s in SCREENS if s in asked]
    win = walk.Window(args.pid, args.out)
    try:
        walk.step_guide_and_login(win)
        win.wait("the watch list after the login",
                 lambda p: p.count((230, 107, 310, 350), walk.saturated) > 2000, timeout=30)
        # The first visit's coach marks, as the walk taps them away.
        walk.dismiss_tips(win, 1.5)
        win.shot("2a-watch-list")
    except (walk.StepFailed, OSError) as e:
        print("soak: the login failed: %s" % e, file=sys.stderr)
        return 1
    results = []
    with open(os.path.join(args.out, "samples.csv"), "w") as csv:
        csv.write("screen,seconds,rss_mb,cpu_s,wakeups,main_wakeups,load\n")
        route = Route(win)
        for name in wanted:
            try:
                route.go(name)
            except (walk.StepFailed, OSError, subprocess.CalledProcessError) as e:
                print("soak: could not reach %s: %s" % (name, e), file=sys.stderr)
                continue
            win.shot("soak-" + name)
            print("soak: %s for %.0f minutes..." % (name, args.minutes), flush=True)
            stay = Stay(name, args.pid, args.minutes, args.warmup, args.interval, csv)
            hands = HANDS.get(name)
            stay.run((lambda stop: hands(win, stop)) if hands else None)
            win.shot("soak-" + name + "-end")
            if stay.failed:
                # Figures without the gestures would pass for the screen's.
                print("soak: %s: %s" % (name, stay.failed), file=sys.stderr)
                continue
            results.append(stay.figures())
            r = results[-1]
            print("soak: %-14s %6.1f MB  %+7.2f MB/h  %6.2f %% core  %7.1f wakeups/s (main %6.1f)  load %.1f"
                  % (r["screen"], r["rss"], r["mb_per_hour"], r["cpu"], r["wakeups"], r["main_wakeups"], r["load"]),
                  flush=True)
    print()
    print("pushes every %d ms%s; %.0f minutes a screen, the first %.0f left out of MB/h"
          % (args.push_ms, ", %d watched stocks" % args.watch_rows if args.watch_rows else "", args.minutes,
             args.warmup))
    print("| screen | RSS MB | MB/h after warm-up | growth MB | % of a core | wakeups/s | main thread | load |")
    print("|---|---|---|---|---|---|---|---|")
    for r in results:
        print("| %s | %.1f | %+.2f | %+.1f | %.2f | %.1f | %.1f | %.1f |" % (
            r["screen"], r["rss"], r["mb_per_hour"], r["growth"], r["cpu"], r["wakeups"], r["main_wakeups"], r["load"]))
    return 0 if len(results) == len(wanted) else 1


if __name__ == "__main__":
    sys.exit(main())
