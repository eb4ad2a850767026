#!/usr/bin/env python3
"""Drives the program's window on an X display (xdotool) through a new
user's first session and keeps a PNG of each step (xwd, converted here).
Every wait polls the screen for what the step expects, bounded, and every
step checks a few regions of its pictures. Started by scripts/walk.sh.

Coordinates are the phone's points on the 568-point screen at zoom 1, the
window's size in pixels; the status bar takes the top 20 points."""

import argparse
import os
import struct
import subprocess
import sys
import time
import zlib


class StepFailed(Exception):
    pass


# ---- the window and its pictures


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        o = (y * self.width + x) * 3
        return self.rgb[o], self.rgb[o + 1], self.rgb[o + 2]

    def pixels(self, box):
        x0, y0, x1, y1 = box
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                yield self.at(x, y)

    def count(self, box, test):
        return sum(1 for p in self.pixels(box) if test(p))

    def mean(self, box):
        n, s = 0, [0, 0, 0]
        for p in self.pixels(box):
            n += 1
            for i in range(3):
                s[i] += p[i]
        return tuple(v / max(n, 1) for v in s)

    def differs(self, other, box, threshold=60):
        """Pixels of the box whose colour moved by more than the threshold."""
        x0, y0, x1, y1 = box
        n = 0
        for y in range(y0, y1):
            for x in range(x0, x1):
                a, b = self.at(x, y), other.at(x, y)
                if abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) > threshold:
                    n += 1
        return n

    def save(self, path):
        w = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * w:(y + 1) * w] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def parse_xwd(data):
    f = struct.unpack(">25I", data[:100])
    header, width, height, byte_order, bpp, bpl = f[0], f[4], f[5], f[7], f[11], f[12]
    masks, colours = f[14:17], f[19]
    if bpp not in (24, 32):
        raise StepFailed("screen grab: %d bits a pixel is not handled" % bpp)
    n = bpp // 8
    body = data[header + colours * 12:]
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rgb = bytearray(width * height * 3)
    little = byte_order == 0
    if n == 4 and little and tuple(masks) == (0xFF0000, 0xFF00, 0xFF):
        for y in range(height):  # the usual layout: B, G, R, pad
            row = body[y * bpl:y * bpl + width * 4]
            o = y * width * 3
            rgb[o:o + width * 3:3] = row[2::4]
            rgb[o + 1:o + width * 3:3] = row[1::4]
            rgb[o + 2:o + width * 3:3] = row[0::4]
    else:
        for y in range(height):
            for x in range(width):
                v = int.from_bytes(body[y * bpl + x * n:y * bpl + x * n + n], "little" if little else "big")
                o = (y * width + x) * 3
                for i in range(3):
                    rgb[o + i] = (v & masks[i]) >> shifts[i]
    return Picture(width, height, bytes(rgb))


class Window:
    def __init__(self, pid, out):
        self.pid, self.out, self.id = pid, out, None

    def find(self, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if subprocess.run(["kill", "-0", str(self.pid)], capture_output=True).returncode != 0:
                raise StepFailed("the program ended before its window showed (see quelmo.log)")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                                   capture_output=True, text=True).stdout.split()
            for wid in found:
                geometry = subprocess.run(["xdotool", "getwindowgeometry", wid], capture_output=True, text=True).stdout
                if "320x568" in geometry or "568x320" in geometry:  # upright or turned
                    self.id = wid
                    subprocess.run(["xdotool", "windowfocus", wid], capture_output=True)
                    return
            time.sleep(0.2)
        raise StepFailed("no 320x568 window of the program in %d s" % timeout)

    def grab(self):
        done = subprocess.run(["xwd", "-silent", "-id", self.id], capture_output=True)
        if done.returncode != 0:
            # Qt makes the window anew when a native child (the web page) joins it.
            self.find(timeout=5)
            done = subprocess.run(["xwd", "-silent", "-id", self.id], capture_output=True)
        if done.returncode != 0:
            raise StepFailed("screen grab failed: " + done.stderr.decode(errors="replace").strip())
        return parse_xwd(done.stdout)

    def shot(self, name):
        picture = self.grab()
        picture.save(os.path.join(self.out, name + ".png"))
        return picture

    def xdo(self, *args):
        args = [str(a) for a in args]
        done = subprocess.run(["xdotool", *args], capture_output=True, text=True)
        if done.returncode != 0 and self.id in args and "BadWindow" in done.stderr:
            # Qt makes the window anew when a native child joins it.
            gone = self.id
            self.find(timeout=5)
            args = [self.id if a == gone else a for a in args]
            done = subprocess.run(["xdotool", *args], capture_output=True, text=True)
        if done.returncode != 0:
            raise subprocess.CalledProcessError(done.returncode, ["xdotool", *args], done.stdout, done.stderr)

    def tap(self, x, y):
        self.xdo("mousemove", "--window", self.id, x, y, "click", 1)

    def swipe(self, x0, y0, x1, y1, steps=10):
        self.xdo("mousemove", "--window", self.id, x0, y0, "mousedown", 1)
        for i in range(1, steps + 1):
            self.xdo("mousemove", "--window", self.id, x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
            time.sleep(0.015)
        self.xdo("mouseup", 1)

    def type(self, text):
        self.xdo("type", "--delay", "40", text)

    def wait(self, what, test, timeout=15, interval=0.15):
        """Polls the window until test(picture) holds; the last picture."""
        end = time.monotonic() + timeout
        while True:
            picture = self.grab()
            if test(picture):
                return picture
            if tip_shown(picture):
                # A coach mark came up meanwhile: it goes at a tap.
                self.tap(*tip_tap_point(picture))
                time.sleep(0.5)
                continue
            if time.monotonic() > end:
                picture.save(os.path.join(self.out, "failed.png"))
                raise StepFailed("%s (not seen in %d s; last picture failed.png)" % (what, timeout))
            time.sleep(interval)


# ---- what the screens look like


def bright(p):
    return min(p) > 200


def textlike(p):
    return max(p) > 150


def saturated(p):
    return max(p) - min(p) > 80


def tip_blue(p):
    # The coach-mark bubble.
    return abs(p[0] - 14) < 14 and abs(p[1] - 109) < 14 and abs(p[2] - 200) < 14


def red(p):
    return p[0] > 140 and p[0] - p[1] > 80 and p[0] - p[2] > 80


def yellow(p):
    return p[0] > 200 and p[1] > 150 and p[2] < 90


def caret_blue(p):
    return p[2] > 200 and p[0] < 80 and 110 < p[1] < 190


def alert_shown(pic):
    # The alert's light card in the middle of the screen.
    return pic.count((40, 250, 280, 270), lambda p: min(p) > 195) > 3000


def tip_shown(pic):
    return pic.count((0, 20, pic.width, pic.height), tip_blue) > 2500


def tip_dash(p):
    # The dashed frame around what a coach mark points at.
    return p[0] > 230 and 190 < p[1] < 235 and 60 < p[2] < 120


def tip_tap_point(pic):
    """Away from what the coach mark points at: touches there go to the screen."""
    if pic.width > pic.height:
        return pic.width // 2, pic.height // 2  # the turned chart's marks close at a tap anywhere
    rows = [y for y in range(20, pic.height, 2) if any(tip_dash(pic.at(x, y)) for x in range(0, pic.width, 3))]
    if rows and (min(rows) + max(rows)) / 2 > 300:
        return 160, 200
    if rows and max(rows) < 120:
        return 160, 330  # above a keyboard that may be up
    return 160, 470


def dismiss_tips(win, wait=2.0):
    """Taps away the coach marks that show within the wait."""
    end = time.monotonic() + wait
    taps = 0
    while time.monotonic() < end:
        pic = win.grab()
        if tip_shown(pic):
            taps += 1
            if taps > 6:
                pic.save(os.path.join(win.out, "failed.png"))
                raise StepFailed("a coach mark that taps do not close (last picture failed.png)")
            win.tap(*tip_tap_point(pic))
            time.sleep(0.5)
            end = time.monotonic() + 1.0
        else:
            time.sleep(0.2)


# ---- the steps


def step_guide_and_login(win):
    win.find()
    win.wait("the first-run guide", lambda p: p.count((100, 150, 220, 250), saturated) > 2000)
    win.shot("1a-guide")
    guide_button = (40, 512, 280, 542)
    # Swipes until the last page: the guide scrolls only once it has settled.
    for _ in range(8):
        if win.grab().count(guide_button, bright) > 3000:
            break
        win.swipe(280, 300, 40, 300)
        time.sleep(0.6)
    win.wait("the guide's last page with its start button", lambda p: p.count(guide_button, bright) > 3000, timeout=5)
    win.shot("1b-guide-last")
    win.tap(160, 527)
    login_button = (30, 245, 290, 275)
    win.wait("the login screen", lambda p: p.count(login_button, lambda q: 130 < q[0] < 220) > 3000)
    win.tap(100, 112)
    win.type("demo")
    win.tap(100, 161)
    win.type("demo1234")
    win.wait("the typed account and password", lambda p: p.count((20, 100, 200, 125), textlike) > 60
             and p.count((20, 150, 200, 175), textlike) > 200)
    win.shot("1c-login")
    win.tap(160, 260)


WATCH_FIRST_PRICE = (130, 105, 225, 145)


def step_watch_list(win):
    def watch_list(p):
        return p.count((230, 107, 310, 350), saturated) > 4000 and p.count((8, 112, 24, 126), red) > 60
    first = win.wait("the watch list after the login", watch_list, timeout=30)
    dismiss_tips(win, 1.0)
    first = win.shot("2a-watch-list")
    if hong_kong_trading():
        win.wait("a price of the watch list changing with the pushes",
                 lambda p: p.differs(first, WATCH_FIRST_PRICE) > 30 or p.differs(first, (130, 157, 225, 197)) > 30)
        win.shot("2b-watch-list-later")
    win.tap(80, 125)


QUOTE_PRICE = (5, 68, 120, 110)
QUOTE_CHART = (38, 205, 152, 312)


# The broker's clock when it was given one (--clock): its start, in Hong
# Kong time, and when the walk began; else the broker keeps the wall clock.
BROKER_CLOCK = None


def market_now(zone):
    """The broker's time now, in a market's zone."""
    from datetime import datetime, timedelta
    from zoneinfo import ZoneInfo
    if BROKER_CLOCK:
        start, began = BROKER_CLOCK
        return (start + timedelta(seconds=time.monotonic() - began)).astimezone(ZoneInfo(zone))
    return datetime.now(ZoneInfo(zone))


def trading(zone, sessions):
    """Whether a market's sessions run now (weekdays, the broker's time), a
    minute's margin inside each. The minute chart lays its day out on the
    sessions: outside them it has no minute to draw, and on a broker that
    keeps its calendar prices stand still, as a real market's."""
    from datetime import time as clock
    now = market_now(zone)
    if now.weekday() >= 5:
        return False
    t = now.time()
    return any(clock(*begin) <= t <= clock(*end) for begin, end in sessions)


def hong_kong_trading():
    return trading("Asia/Hong_Kong", [((9, 31), (11, 59)), ((13, 1), (15, 59))])


def us_trading():
    return trading("America/New_York", [((9, 31), (15, 59))])


# The minute chart's price area left of the ticks (clear of its price and
# percentage labels), and its price line in the chart's blue, also where
# smoothing halves it across two pixels (the fill under the line is a far
# fainter blue, the previous close's line a greyer one).
MINUTE_PRICE_AREA = (40, 210, 148, 305)


def price_line(p):
    return p[2] > 120 and p[2] - p[0] > 70 and p[1] < p[2]


def minute_line_drawn(pic):
    return pic.count(MINUTE_PRICE_AREA, price_line) >= 6


def check_minute_chart(win, name):
    """Inside the Hong Kong sessions the minute chart draws the day's price
    line; it stays drawn while the pushes move the screen."""
    if not hong_kong_trading():
        print("walk: outside the Hong Kong sessions the minute chart of %s has no line to check" % name, flush=True)
        return
    win.wait("the minute chart's price line of " + name, minute_line_drawn, timeout=20)
    time.sleep(3.0)
    win.wait("the minute chart's price line of %s, pushes later" % name, minute_line_drawn, timeout=5)
    win.shot("%s-minute" % name)


def step_quote(win, name, chart=True, moving=True):
    win.wait("the quote screen of " + name, lambda p: tip_shown(p) or p.mean((268, 30, 312, 54))[2] > 85, timeout=15)
    dismiss_tips(win, 2.0)
    first = win.shot("%s-quote" % name)
    if chart:
        check_minute_chart(win, name)
    if not moving:
        print("walk: the market of %s is closed now: its price is not checked for moves" % name, flush=True)
        return
    win.wait("the price%s of %s moving with the pushes" % (" and minute chart" if chart else "", name),
             lambda p: p.differs(first, QUOTE_PRICE) > 30 and (not chart or p.differs(first, QUOTE_CHART) > 10),
             timeout=20)
    win.shot("%s-quote-later" % name)


# The chart tabs of the quote screen and the K-line graph under them.
CHART_TABS = {"分时": (30, 187), "日K": (125, 187), "周K": (175, 187), "月K": (225, 187)}
KLINE_GRAPH = (45, 215, 250, 300)  # clear of the price labels and the zoom buttons


def candle(p):
    # A rising (red) or falling (green) candle.
    return red(p) or (p[1] > 120 and p[1] - p[0] > 60 and p[1] - p[2] > 40)


def step_kline_tabs(win, name):
    """Day, week and month bars each draw candles; back to the minute chart."""
    for tab in ("日K", "周K", "月K"):
        win.tap(*CHART_TABS[tab])
        picture = win.wait("%s candles of %s" % (tab, name),
                           lambda p: p.count(KLINE_GRAPH, candle) > 300, timeout=15)
        picture.save(os.path.join(win.out, "%s-%s.png" % (name, {"日K": "day", "周K": "week", "月K": "month"}[tab])))
    win.tap(*CHART_TABS["分时"])
    time.sleep(1.0)
    check_minute_chart(win, name + "-back")


# The index ticker at the foot of the quote screen: name, then the figures.
INDEX_NAME = (5, 510, 75, 532)
INDEX_FIGURES = (78, 510, 320, 532)


def step_index_ticker(win, name):
    """The ticker turns through its six indices (one every 5 s), each with its figures."""
    seen = []
    end = time.monotonic() + 45
    while len(seen) < 6:
        if time.monotonic() > end:
            raise StepFailed("the ticker showed %d indices in 45 s, not six" % len(seen))
        picture = win.grab()
        time.sleep(0.4)
        if win.grab().differs(picture, INDEX_NAME) > 10:
            continue  # between two indices
        if any(picture.differs(other, INDEX_NAME) < 20 for other in seen):
            time.sleep(0.6)
            continue
        seen.append(picture)
        picture.save(os.path.join(win.out, "%s-index-%d.png" % (name, len(seen))))
        if picture.count(INDEX_FIGURES, textlike) < 150:
            raise StepFailed("an index of the ticker without figures (%s-index-%d.png)" % (name, len(seen)))


# The tickets' number keys.
KEYS = {"1": (40, 452), "2": (118, 452), "3": (195, 452), "4": (40, 485), "5": (118, 485), "6": (195, 485),
        "7": (40, 517), "8": (118, 517), "9": (195, 517), ".": (195, 547), "0": (118, 547),
        "clear": (278, 485), "done": (278, 547)}


def grey_key(p):
    return 30 < p[0] < 110 and abs(p[0] - p[1]) < 6 and 4 < p[2] - p[1] < 16


def enter_trade_password(win):
    """Types demo's trade password into the prompt on screen and confirms it."""
    # The field takes keys once the prompt has lifted for the keyboard (its
    # caret shows); keys typed before then reach nothing.
    field = (45, 232, 275, 272)
    win.wait("the trade-password field's caret", lambda p: p.count(field, caret_blue) > 10)
    win.type("135790")
    win.wait("the typed password's dots", lambda p: p.count(field, lambda q: max(q) < 160) > 60)
    win.tap(228, 311)


def place_buy(win, market, price, keyboard_tab):
    """From the quote screen: the trade button, the password if asked, buy, confirm."""
    win.tap(290, 42)
    buy = (12, 266, 152, 302)

    def ticket_or_password(p):
        return alert_shown(p) or p.count(buy, lambda q: q[2] > 180 and q[0] < 60) > 2500
    pic = win.wait("the %s ticket or the trade-password prompt" % market, ticket_or_password)
    if alert_shown(pic):
        win.shot("4a-trade-password")
        enter_trade_password(win)
    win.wait("the %s ticket" % market, lambda p: not alert_shown(p) and (tip_shown(p) or p.count(buy, lambda q: q[2] > 180 and q[0] < 60) > 2500))
    dismiss_tips(win, 2.5)
    win.wait("the %s ticket filled with the stock and its price" % market,
             lambda p: p.count((120, 150, 250, 180), textlike) > 80)
    # A limit above the market, so the paper account fills it at once.
    win.tap(185, 165)
    time.sleep(0.3)
    win.tap(*keyboard_tab)  # the input strip's keyboard page
    win.wait("the ticket's number keys", lambda p: p.count((8, 438, 232, 562), grey_key) > 8000)
    win.tap(*KEYS["clear"])
    for key in price:
        win.tap(*KEYS[key])
        time.sleep(0.1)
    win.tap(*KEYS["done"])
    time.sleep(0.5)
    win.shot("%s-ticket" % market)
    win.tap(82, 284)
    win.wait("the order confirmation", alert_shown)
    win.shot("%s-confirm" % market)
    win.tap(228, 397)
    win.wait("the ticket emptied after the order was sent",
             lambda p: not alert_shown(p) and p.count((120, 150, 250, 180), textlike) < 20)
    dismiss_tips(win, 2.0)
    win.shot("%s-sent" % market)


def today_orders(win, market):
    """The ticket's today's orders: at least one buy row."""
    win.tap(295, 42)
    row = (53, 92, 320, 134)
    pic = win.wait("a row in %s today's orders" % market,
                   lambda p: p.count(row, lambda q: q[2] > 180 and q[0] < 120 and q[1] > 90) > 40, timeout=15)
    win.shot("6-%s-today-orders" % market)
    return pic


def close_ticket(win):
    win.tap(25, 300)   # the ticket's strip brings it back
    time.sleep(0.6)
    win.tap(25, 42)    # its back button closes it
    time.sleep(0.8)


def open_menu_item(win, y, scrolled=False):
    before = win.grab()
    win.tap(25, 42)
    win.wait("the side menu", lambda p: p.differs(before, (0, 64, 240, 560)) > 8000, timeout=5)
    settle(win, (0, 64, 240, 560))
    if scrolled:
        win.swipe(120, 500, 120, 150)
        time.sleep(0.8)
    win.tap(80, y)
    time.sleep(1.0)


def positions(win, market, y, scrolled=False):
    open_menu_item(win, y, scrolled)
    win.wait("the %s positions screen" % market, lambda p: p.count((0, 140, 320, 170), textlike) > 100, timeout=10)
    dismiss_tips(win, 2.0)
    win.wait("a position row on the %s positions screen" % market,
             lambda p: p.count((0, 172, 100, 198), yellow) > 40, timeout=30)
    win.shot("6-%s-positions" % market)


def record_step(p):
    return abs(p[0] - 23) < 20 and abs(p[1] - 87) < 20 and abs(p[2] - 161) < 25


def settle(win, box, timeout=5):
    """Waits out an animation: two pictures in a row alike in the box."""
    before = win.grab()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        time.sleep(0.25)
        now = win.grab()
        if now.differs(before, box) < 20:
            return
        before = now


def step_ipo(win):
    open_menu_item(win, 523, scrolled=True)
    card = (5, 68, 315, 184)
    win.wait("the IPO list", lambda p: p.count(card, lambda q: 40 < q[0] < 90 and 60 < q[1] < 120 and q[2] > 120) > 30
             or p.count((238, 150, 308, 174), lambda q: 130 < q[0] < 230) > 800, timeout=15)
    dismiss_tips(win, 1.5)
    win.shot("7a-ipo-list")
    # Twice: a page after the first must draw too (on software GL as well).
    for shot in ("7b-prospectus", "7b-prospectus-again"):
        before = win.grab()
        win.tap(283, 82)
        win.wait("the prospectus page (%s)" % shot, lambda p: p.differs(before, (0, 64, 320, 400)) > 5000, timeout=15)
        time.sleep(1.5)
        win.shot(shot)
        win.tap(28, 42)
        win.wait("the IPO list again", lambda p: p.count((238, 150, 308, 174), lambda q: 130 < q[0] < 230) > 800,
                 timeout=10)
        settle(win, (0, 20, 320, 560))
    win.tap(272, 161)
    win.wait("the list of quantities", lambda p: p.count((20, 230, 300, 560), lambda q: q[0] > 170 and q[1] < 110) > 300)
    settle(win, (0, 20, 320, 560))
    win.tap(100, 242)
    win.wait("the subscription confirmation", alert_shown)
    win.shot("7c-confirm")
    win.tap(228, 362)
    win.wait("the subscribed issue with its withdraw button", lambda p: p.count((238, 150, 308, 174), red) > 800, timeout=15)
    settle(win, (0, 64, 320, 560))
    win.shot("7d-subscribed")
    win.tap(292, 42)
    # The records: each with its blue progress steps, the new one withdrawable.
    win.wait("the subscription records with the new record",
             lambda p: p.count((10, 192, 80, 228), record_step) > 400 and p.count((240, 157, 308, 183), red) > 800,
             timeout=15)
    settle(win, (0, 64, 320, 560))
    win.shot("7e-records")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--pid", required=True)
    parser.add_argument("--broker-clock", help="the broker's --clock (YYYY-MM-DDTHH:MM, Hong Kong time)")
    args = parser.parse_args()
    if args.broker_clock:
        from datetime import datetime
        from zoneinfo import ZoneInfo
        global BROKER_CLOCK
        start = datetime.strptime(args.broker_clock, "%Y-%m-%dT%H:%M").replace(tzinfo=ZoneInfo("Asia/Hong_Kong"))
        BROKER_CLOCK = (start, time.monotonic())
    win = Window(args.pid, args.out)
    steps = [
        ("1 first-run guide and login", lambda: step_guide_and_login(win)),
        ("2 watch list with live prices", lambda: step_watch_list(win)),
        ("3 quote screen of 00700 moving", lambda: step_quote(win, "3-00700", moving=hong_kong_trading())),
        ("3 day, week and month bars of 00700", lambda: step_kline_tabs(win, "3-00700")),
        ("3 the index ticker's six indices with their figures", lambda: step_index_ticker(win, "3-00700")),
        ("4 Hong Kong buy from the quote screen", lambda: place_buy(win, "4-hk", "400", (175, 414))),
        ("6 Hong Kong order in today's orders", lambda: (today_orders(win, "hk"), close_ticket(win))),
        ("5 US buy of AAPL from the watch list", lambda: (win.tap(25, 42), time.sleep(1.0), win.tap(80, 385),
                                                         step_quote(win, "5-AAPL", chart=False, moving=us_trading()), place_buy(win, "5-us", "199.5", (135, 414)))),
        ("6 US order in today's orders", lambda: (today_orders(win, "us"), close_ticket(win), win.tap(25, 42),
                                                  time.sleep(1.0))),
        ("6 Hong Kong position", lambda: positions(win, "hk", 269)),
        ("6 US position", lambda: positions(win, "us", 454)),
        ("7 IPO list, prospectus, subscription and records", lambda: step_ipo(win)),
    ]
    if not hong_kong_trading():
        print("walk: the Hong Kong market is closed now: its prices and minute chart are not checked for moves",
              flush=True)
    for name, run in steps:
        started = time.monotonic()
        try:
            run()
        except (StepFailed, subprocess.CalledProcessError) as e:
            print("walk: step %s FAILED: %s" % (name, e), file=sys.stderr)
            return 1
        print("walk: step %s passed (%.1f s)" % (name, time.monotonic() - started), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
