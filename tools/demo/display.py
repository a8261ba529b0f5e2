#!/usr/bin/env python3
"""scripts/demo as a member sees it: on an X display of its own (Xvfb) with a window manager
(openbox) and a GTK system tray (trayer), all started here and ended here, driven only through
that display with xdotool, as a member drives a desktop. The display must show the notifier and
the browser with the band as the session draws them, and the notifier's icon docked in the tray at
its size, answering a click; the window manager moves the browser and the session's window follows;
the member closes the browser and signs in by clicking into the login panel and typing, the
keyboard on the notifier alone; with the browser open again the member drags over the article's
lead paragraph, presses the band's content button, and the clip must come up in the posting page,
a dialog the manager keeps above the browser that owns it, which is then stored and checked at the
service stand-in. Ctrl+C then ends the demo, which must leave nothing running. Pictures of the
display go to --report.

Run it in a network namespace of its own (the demo's notification server takes fixed ports):
    unshare -rn sh -c 'ip link set lo up && exec tools/demo/display.py --bin build/bin --data DIR --report DIR'
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import road as roadmod  # noqa: E402
from road import ARTICLE_TITLE, BAND_CONTENT, MEMBER, MESSAGE_BOX_NO, PASSWORD, SCRAP_FORM, StepFailed  # noqa: E402

TOP = roadmod.TOP
SCREEN = (1400, 1000)
# The share of a region's pixels that may differ between the display and the session: a field's
# blinking caret, nothing that a member would call another picture.
MAX_DIFFERENT = 0.01
# The side of a notification-area icon, which the docked one keeps.
ICON_SIDE = 16
# What the demo may cost while nothing happens, in percent of one core: all its processes
# together, and the display mirror alone (it sleeps while the session stands still). The total
# moves by a point or two from run to run on a loaded machine (the web engines' own housekeeping
# and the profile writes they put off until after the walk), so it is printed against its bar and
# fails the walk only past a bound that no run of a sound build comes near: a thread that polls
# where it should block costs more than that.
IDLE_BAR = 3.0
IDLE_BOUND = 10.0
SHOW_BAR = 1.0


# The tray as a desktop panel has it: along the bottom edge, at the right, as tall as a panel, with
# the edge reserved for it.
TRAY = ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
        "--SetDockType", "true", "--SetPartialStrut", "true"]


class Display:
    """An X server of our own, on a display number it picks itself, with a window manager and a
    system tray on it."""

    def __init__(self, home):
        self.helpers = []
        self.server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                        "-nolisten", "tcp"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True, start_new_session=True)
        number = self.server.stdout.readline().strip()
        if not number.isdigit():
            self.close()
            raise StepFailed("Xvfb did not start")
        self.name = ":" + number
        # xprop prints names as UTF-8 under a UTF-8 locale only.
        self.env = dict(os.environ, DISPLAY=self.name, LC_ALL="C.UTF-8")
        # The manager and the tray keep their settings and caches in a home of this run's own.
        os.makedirs(home, exist_ok=True)
        helper_env = dict(self.env, HOME=home)
        try:
            # The tray first, up once its panel is shown: a window that asks to be shown while the
            # manager is still starting can stay unshown for good (the tray then waits for it and
            # never takes its edge), and the manager takes on, as it starts, every window shown.
            self._helper(TRAY, helper_env, "the system tray", lambda: self.search("--onlyvisible", "--class", "trayer"))
            # Up once it has taken the tray's edge out of the work area, which the demo lays its
            # windows out in.
            self._helper(["openbox", "--sm-disable"], helper_env, "the window manager",
                         lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK") and
                         self.work_area()[3] < SCREEN[1])
        except StepFailed:
            self.close()
            raise

    def _helper(self, argv, env, what, started):
        self.helpers.append(subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                             start_new_session=True))
        end = time.monotonic() + 30
        while not started():
            if time.monotonic() > end or self.helpers[-1].poll() is not None:
                raise StepFailed(f"{what} ({argv[0]}) did not start")
            time.sleep(0.05)

    def work_area(self):
        """(left, top, width, height) of the manager's work area, or the whole screen."""
        found = re.findall(r"\d+", self.x("xprop", "-root", "_NET_WORKAREA").split("=")[-1])
        return tuple(int(v) for v in found[:4]) if len(found) >= 4 else (0, 0) + SCREEN

    def search(self, *args):
        """The X windows xdotool finds (none: an empty list, as xdotool then fails)."""
        done = subprocess.run(["xdotool", "search", *map(str, args)], env=self.env, capture_output=True, text=True,
                              timeout=60)
        return [int(w) for w in done.stdout.split()] if done.returncode == 0 else []

    def prop(self, window, name):
        """A property of an X window as xprop prints it after the '=' (or after its name), or None."""
        out = self.x("xprop", "-id", window, name).strip()
        if "not found" in out or "no such atom" in out:
            return None
        return out.split("=", 1)[1].strip() if "=" in out else out.split(":", 1)[-1].strip()

    def geometry(self, window):
        """(left, top, width, height) of an X window on the screen."""
        out = self.x("xwininfo", "-id", window)
        value = {k: int(re.search(rf"{k}:\s+(-?\d+)", out)[1])
                 for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def mirror(self, road, handle):
        """The X window that shows a session window: one of its process's, named as it is."""
        row = next((r for r in road.windows() if r[1] == handle), None)
        if not row:
            return None
        name = row[4] or row[3]
        for window in self.search("--pid", row[2]):
            if self.prop(window, "_NET_WM_NAME") == json.dumps(name, ensure_ascii=False):
                return window
        return None

    def focus(self):
        return int(self.x("xdotool", "getwindowfocus").strip() or 0)

    def stacking(self):
        """The managed windows, bottom first, as the manager stacks them."""
        value = self.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", value)]

    def x(self, *args):
        """An X client (xdotool, import) on this display; its output."""
        done = subprocess.run(list(map(str, args)), env=self.env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise StepFailed(f"{' '.join(map(str, args))}: {done.stderr.strip()}")
        return done.stdout

    def picture(self, path):
        self.x("import", "-window", "root", path)
        return path

    def click(self, x, y):
        self.x("xdotool", "mousemove", x, y, "click", "1")

    def drag(self, start, end, steps=12):
        """Pressed at start, moved in steps as a hand moves, let go at end."""
        moves = []
        for i in range(1, steps + 1):
            moves += ["mousemove", start[0] + (end[0] - start[0]) * i // steps,
                      start[1] + (end[1] - start[1]) * i // steps, "sleep", "0.03"]
        self.x("xdotool", "mousemove", *start, "mousedown", "1", *moves, "mouseup", "1")

    def close(self):
        for helper in reversed(self.helpers):
            helper.terminate()
            try:
                helper.wait(timeout=10)
            except subprocess.TimeoutExpired:
                helper.kill()
                helper.wait()
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


class Demo:
    """scripts/demo in display mode, its output kept."""

    def __init__(self, display, bin_dir, data):
        self.lines = []
        self.process = subprocess.Popen([os.path.join(TOP, "scripts", "demo"), "--bin", bin_dir, "--data", data],
                                        env=display.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def said(self, text):
        return any(text in line for line in self.lines)

    def interrupt(self, seconds=60):
        """Ctrl+C, as the terminal sends it to the demo's group; its exit status, or None when it
        had to be killed."""
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGINT)
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
            return None


def different_share(first, second, rect):
    """The share of pixels that differ between two pictures of the screen inside a rectangle
    (ImageMagick's count of differing pixels, each picture cropped as it is read)."""
    left, top, right, bottom = rect
    area = max(1, (right - left) * (bottom - top))
    crop = f"[{right - left}x{bottom - top}+{left}+{top}]"
    done = subprocess.run(["compare", "-metric", "AE", first + crop, second + crop, "null:"], capture_output=True,
                          text=True, timeout=60)
    found = re.match(r"\s*([0-9.e+]+)", done.stderr)
    if done.returncode > 1 or not found:
        return 1.0
    return float(found[1]) / area


def crops_differ(first, first_at, second, second_at, size):
    """The share of pixels that differ between a square of one picture and one of another."""
    width, height = size
    done = subprocess.run(["compare", "-metric", "AE", f"{first}[{width}x{height}+{first_at[0]}+{first_at[1]}]",
                           f"{second}[{width}x{height}+{second_at[0]}+{second_at[1]}]", "null:"],
                          capture_output=True, text=True, timeout=60)
    found = re.match(r"\s*([0-9.e+]+)", done.stderr)
    if done.returncode > 1 or not found:
        return 1.0
    return float(found[1]) / max(1, width * height)


def in_work_area(road, rect):
    work = tuple(int(v) for v in road.desktop("get", "work-area").split(","))
    return (max(rect[0], work[0]), max(rect[1], work[1]), min(rect[2], work[2]), min(rect[3], work[3]))


def shows(road, display, name, window_rect):
    """A condition: the display shows what the session draws in that rectangle of the screen."""
    def matches():
        session = os.path.join(road.report, f"session-{name}.png")
        road.desktop("screenshot", session)
        shown = display.picture(os.path.join(road.report, f"display-{name}.png"))
        return different_share(session, shown, window_rect()) <= MAX_DIFFERENT
    return matches


# Points of the login panel a member clicks, from the panel's top-left corner: the ID and password
# fields, the automatic sign-in box and the login button, as the panel lays them out.
LOGIN_POINTS = {"id": (100, 18), "password": (150, 41), "automatic": (166, 66), "login": (118, 65)}


def panel_point(road, panel, name):
    left, top, _, _ = road.rect(panel)
    return left + LOGIN_POINTS[name][0], top + LOGIN_POINTS[name][1]


def walk(road, display, demo, idle_seconds=0):
    ok = True

    @road.step("화면에 보이는 세션", "Xvfb 화면에 알림이, 알림 영역의 아이콘, 툴바가 달린 브라우저가 세션 그대로 보입니다.")
    def shown():
        road.wait(lambda: demo.said("the session is on the display"), "the demo to show its session", seconds=120)
        road.wait(lambda: road.window("ZuntNotiClientClass"), "the notifier's window", seconds=60)
        road.wait(lambda: roadmod.page_shown(road, ARTICLE_TITLE), "the sample page in the browser", seconds=90)
        road.wait(lambda: re.search(r"tip=\"준트 알림이\" rect=(\d+),(\d+),(\d+),(\d+)", road.desktop("tray")),
                  "the notifier's tray icon")
        road.wait(shows(road, display, "notifier", lambda: road.rect("class:ZuntNotiClientClass")),
                  "the display to show the notifier", seconds=60)
        road.wait(shows(road, display, "band", lambda: road.rect("class:SnabberToolBarCtrl_Class")),
                  "the display to show the band", seconds=60)
        road.wait(shows(road, display, "browser", lambda: road.rect("class:IEFrame")),
                  "the display to show the browser", seconds=90)
        return display.picture(os.path.join(road.report, "display-01-shown.png"))

    ok &= shown
    if not ok:
        return ok

    @road.step("트레이에 들어간 아이콘", "알림이의 아이콘이 화면의 시스템 트레이(trayer)에 제 크기로 들어가 있고, "
               "오른쪽 단추로 누르면 알림이의 메뉴가 뜹니다.")
    def docked():
        notifier = road.window("ZuntNotiClientClass")
        pid = next(r[2] for r in road.windows() if r[1] == notifier)
        # The icon's window is named by its tip, as the notifier's own window is; it alone is embedded.
        icon = road.wait(lambda: next((w for w in display.search("--pid", pid)
                                       if display.prop(w, "_NET_WM_NAME") == '"준트 알림이"'
                                       and display.prop(w, "_XEMBED_INFO")), None),
                         "the notifier's icon on the display")
        place = road.wait(lambda: (lambda g: g if g[2] > 1 else None)(display.geometry(icon)),
                          "the tray to lay the icon out", seconds=10)
        # A GTK tray gives an icon the width its size hints ask, as tall as its row.
        if place[2] != ICON_SIDE or place[3] < ICON_SIDE:
            raise StepFailed(f"the tray docked the icon {place[2]} x {place[3]}, not {ICON_SIDE} wide")
        tray = tuple(int(v) for v in re.search(r"tip=\"준트 알림이\" rect=(\d+),(\d+),(\d+),(\d+)",
                                               road.desktop("tray")).groups())

        def drawn():
            # The middle of the docked icon is the middle of the icon as the session draws it.
            session = os.path.join(road.report, "session-tray.png")
            road.desktop("screenshot", session)
            shown = display.picture(os.path.join(road.report, "display-tray.png"))
            side = ICON_SIDE
            at = ((tray[0] + tray[2] - side) // 2, (tray[1] + tray[3] - side) // 2)
            docked_at = (place[0] + (place[2] - side) // 2, place[1] + (place[3] - side) // 2)
            return crops_differ(session, at, shown, docked_at, (side, side)) <= MAX_DIFFERENT
        road.wait(drawn, "the docked icon to show the notifier's icon", seconds=30)
        display.x("xdotool", "mousemove", place[0] + place[2] // 2, place[1] + place[3] // 2, "click", "3")
        menu = road.wait(lambda: road.window("#32768"), "the notifier's menu after a click on the docked icon")
        road.wait(shows(road, display, "tray-menu", lambda: road.rect(menu)), "the display to show the menu")
        shot = display.picture(os.path.join(road.report, "display-02-tray-menu.png"))
        display.x("xdotool", "key", "Escape")
        road.wait(lambda: not road.window("#32768"), "the menu to close on Escape")
        return shot

    ok &= docked
    if not ok:
        return ok

    @road.step("창 관리자로 옮긴 브라우저", "창 관리자가 브라우저 창을 옮기면(xdotool windowmove) 세션의 창도 그 자리로 "
               "갑니다. 창은 제자리로 돌아갑니다.")
    def moved():
        browser = road.window("IEFrame", ARTICLE_TITLE)
        window = road.wait(lambda: display.mirror(road, browser), "the browser's window on the display")
        home = road.rect(browser)
        shot = None
        for place in ((home[0] + 60, home[1] + 40), home[:2]):
            display.x("xdotool", "windowmove", window, *place)
            road.wait(lambda: road.rect(browser)[:2] == tuple(place), f"the session's browser to go to {place}")
            if road.rect(browser)[2:] != (place[0] + home[2] - home[0], place[1] + home[3] - home[1]):
                raise StepFailed(f"the browser came to {road.rect(browser)}, another size than {home}")
            # The session draws its taskbar below the work area over what reaches there; the display
            # has the tray instead.
            road.wait(shows(road, display, "moved", lambda: in_work_area(road, road.rect(browser))),
                      "the display to show the browser", seconds=60)
            shot = shot or display.picture(os.path.join(road.report, "display-03-moved.png"))
        return shot

    ok &= moved
    if not ok:
        return ok

    @road.step("브라우저를 닫고 화면에서 로그인", "브라우저를 Alt+F4로 닫고, 로그인 창의 아이디와 비밀번호 칸을 눌러 "
               "입력하고, '자동 로그인'과 '로그인'을 누릅니다. 키보드는 알림이에게만 갑니다. 그 뒤 브라우저를 다시 엽니다.")
    def signed_in():
        browser = road.window("IEFrame", ARTICLE_TITLE)
        place = road.rect(browser)
        # The member closes the browser through the window manager, as on any desktop.
        display.click(place[0] + 200, place[1] + 8)
        browser_window = display.mirror(road, browser)
        road.wait(lambda: display.focus() == browser_window, "the browser to take the keyboard")
        display.x("xdotool", "key", "alt+F4")
        road.wait(lambda: not road.window("IEFrame"), "the browser to close on Alt+F4", seconds=60)
        notifier = road.window("ZuntNotiClientClass")
        notifier_window = display.mirror(road, notifier)
        panel = road.wait(lambda: road.window("ZuntLoginWindow", top_level=False), "the login panel", seconds=60)
        display.click(*panel_point(road, panel, "id"))
        road.wait(lambda: display.focus() == notifier_window,
                  f"the notifier's window {notifier_window} to take the keyboard (it is on {display.focus()})")
        display.x("xdotool", "type", "--delay", "40", MEMBER)
        display.click(*panel_point(road, panel, "password"))
        display.x("xdotool", "type", "--delay", "40", PASSWORD)
        shot = display.picture(os.path.join(road.report, "display-04-typed.png"))
        display.click(*panel_point(road, panel, "automatic"))
        display.click(*panel_point(road, panel, "login"))
        road.wait(road.server_accepted, "the notification server to accept the member", seconds=90)
        road.wait(road.signed_in, "the notifier to be signed in")
        road.wait(lambda: not road.window("ZuntLoginWindow", top_level=False), "the login panel to give way")
        # The browser again, where it stood; it ends with the demo's session.
        subprocess.Popen([os.path.join(road.bin, "browser"), "--window",
                          f"{place[0]},{place[1]},{place[2] - place[0]},{place[3] - place[1]}",
                          road.host + "/samples/article.html"], env=display.env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
        road.wait(lambda: roadmod.page_shown(road, ARTICLE_TITLE), "the sample page in the browser again", seconds=90)
        road.wait(shows(road, display, "band-again", lambda: road.rect("class:SnabberToolBarCtrl_Class")),
                  "the display to show the band again", seconds=90)
        return shot

    ok &= signed_in
    if not ok:
        return ok

    @road.step("화면에서 선택한 글 담기", "첫 문단을 마우스로 끌어 고르고 툴바의 '내용' 단추를 누르면, 고른 글이 담기 창에 "
               "들어옵니다. 제목 칸에서 Enter를 누르면 내 준트에 보관됩니다.")
    def clipped():
        article = road.window("IEFrame", ARTICLE_TITLE)
        page = roadmod.page_rect(road, article)
        display.drag((page[0] + 122, page[1] + 202), (page[0] + 540, page[1] + 202))
        display.click(*roadmod.band_point(road, BAND_CONTENT))
        before = len(road.posts())
        dialog = road.wait(lambda: roadmod.posting_dialog(road, SCRAP_FORM), "the posting page", seconds=60)
        road.settled_screenshot("session-posting", dialog)
        road.wait(shows(road, display, "posting", lambda: road.rect(dialog)), "the display to show the posting page",
                  seconds=60)
        shot = display.picture(os.path.join(road.report, "display-05-posting.png"))
        left, top, _, _ = road.rect(dialog)
        # Enter in the title box sends the form, as 담기 would; once only, for a second Enter
        # would answer the question that follows.
        display.click(left + 350, top + 166)
        display.x("xdotool", "key", "Return")
        stored = road.wait(lambda: road.posts()[before:], "the post to be stored", seconds=60)[0]
        if stored.get("scrap") != "styled" or "항구" not in stored.get("content", ""):
            raise StepFailed(f"the stored post is {json.dumps(stored, ensure_ascii=False)[:300]}")
        box = road.wait(lambda: road.dialog_with("성공적으로 담았습니다"), "the question after storing")
        road.desktop("press", box, MESSAGE_BOX_NO)
        road.wait(lambda: not roadmod.posting_dialog(road, SCRAP_FORM), "the posting page to close")
        return shot

    ok &= clipped
    if not ok:
        return ok

    @road.step("알림이의 환경 설정 창", "알림이의 '환경설정'을 누르면 뜨는 설정 창은 알림이의 대화 상자로, 창 관리자가 "
               "알림이 위에 둡니다. Alt+F4로 닫습니다.")
    def options():
        notifier = road.window("ZuntNotiClientClass")
        button = next((r[1] for r in road.windows() if r[0] > 0 and r[4] == "환경설정" and r[5]), None)
        if button:
            left, top, right, bottom = road.rect(button)
            display.click((left + right) // 2, (top + bottom) // 2)
        else:
            road.desktop("post", notifier, "WMZ_OPENOPTION")
        sheet = road.wait(lambda: road.window("#32770", "환경 설정"), "the options sheet")
        road.wait(shows(road, display, "options", lambda: road.rect(sheet)), "the display to show the options sheet")
        sheet_window = road.wait(lambda: display.mirror(road, sheet), "the options sheet on the display")
        notifier_window = display.mirror(road, notifier)
        kind = display.prop(sheet_window, "_NET_WM_WINDOW_TYPE")
        owner = display.prop(sheet_window, "WM_TRANSIENT_FOR")
        if kind != "_NET_WM_WINDOW_TYPE_DIALOG" or not owner or int(owner.split("#")[-1], 16) != notifier_window:
            raise StepFailed(f"the options sheet is {kind}, transient for {owner}, not a dialog of the notifier's "
                             f"{hex(notifier_window or 0)}")
        road.wait(lambda: display.stacking().index(sheet_window) > display.stacking().index(notifier_window),
                  "the window manager to stack the options sheet above the notifier")
        shot = display.picture(os.path.join(road.report, "display-06-options.png"))
        road.wait(lambda: display.focus() == sheet_window, "the options sheet to take the keyboard")
        display.x("xdotool", "key", "alt+F4")
        road.wait(lambda: not road.window("#32770", "환경 설정"), "the options sheet to close on Alt+F4")
        return shot

    ok &= options
    if not ok or not idle_seconds:
        return ok

    @road.step("가만히 있는 세션", f"아무것도 하지 않는 {idle_seconds}초 동안 데모의 프로세스마다 쓰는 처리기 시간과 "
               "깨어나는 횟수를 잽니다. 화면 보기(desktop show)는 세션에 바뀐 것이 없으면 잠들어 있습니다.")
    def idle():
        rows = idle_costs(road, demo, idle_seconds, display.server.pid)
        for cpu, wakes, pid, name in rows:
            if not name.startswith("desktop show"):
                continue
            if wakes > idle_seconds:
                raise StepFailed(f"desktop show woke {wakes} times in {idle_seconds} s of nothing")
            if cpu / idle_seconds * 100 > SHOW_BAR:
                raise StepFailed(f"desktop show took {cpu / idle_seconds * 100:.2f} % of a core in {idle_seconds} s "
                                 f"of nothing (at most {SHOW_BAR} %)")
        total = sum(r[0] for r in rows) / idle_seconds * 100
        if total > IDLE_BOUND:
            raise StepFailed(f"the demo took {total:.2f} % of a core in {idle_seconds} s of nothing "
                             f"(bar {IDLE_BAR} %, at most {IDLE_BOUND} % on any machine)")
        return display.picture(os.path.join(road.report, "display-07-idle.png"))

    ok &= idle
    return ok


def process_cost(pid):
    """(processor seconds, wakes) of a process so far, its threads together; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        wakes = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        wakes += int(line.split(":")[1])
        return cpu, wakes
    except (OSError, IndexError, ValueError):
        return None


def process_name(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            argv = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return "?"
    # A program that rewrites its command line (the web engine's child processes) leaves it as one text.
    if len(argv) == 1:
        argv = argv[0].split()
    if not argv:
        return "?"
    name = os.path.basename(argv[0])
    kind = next((a for a in argv[1:] if a.startswith("--type=")), "")
    return f"{name} {kind[7:]}".strip() if kind else " ".join([name] + argv[1:2])


def family(roots):
    """The processes given and all their descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = set(), list(roots)
    while todo:
        pid = todo.pop()
        if pid not in found:
            found.add(pid)
            todo += children.get(pid, [])
    return found


def idle_costs(road, demo, seconds, x_server):
    """What each process of the demo costs over `seconds` in which nothing happens: printed, one
    line each, costliest first; the whole as one line at the end, against its bar. The X server
    that shows the session is printed apart: it is the member's display, not the demo's, but the
    mirror's traffic would show in it."""
    pids = family({demo.process.pid} | session_processes(road))
    before = {pid: process_cost(pid) for pid in pids}
    server_before = process_cost(x_server)
    time.sleep(seconds)
    rows = []
    for pid, start in before.items():
        end = process_cost(pid)
        if start and end:
            rows.append((end[0] - start[0], end[1] - start[1], pid, process_name(pid)))
    rows.sort(reverse=True)

    def line(cpu, wakes, what):
        return f"display: idle {seconds} s  {cpu / seconds * 100:6.2f} % processor  {wakes / seconds:8.1f} wakes/s  {what}"

    for cpu, wakes, pid, name in rows:
        print(line(cpu, wakes, f"{pid:>7}  {name}"), flush=True)
    total = sum(r[0] for r in rows) / seconds * 100
    print(f"display: idle {seconds} s  {total:6.2f} % processor in all (bar {IDLE_BAR} %), "
          f"{sum(r[1] for r in rows) / seconds:.1f} wakes/s, {len(rows)} processes"
          + ("" if total <= IDLE_BAR else "  OVER THE BAR"), flush=True)
    server_after = process_cost(x_server)
    if server_before and server_after:
        print(line(server_after[0] - server_before[0], server_after[1] - server_before[1],
                   f"{x_server:>7}  the display's X server (not counted)"), flush=True)
    return rows


def running(pid):
    """Alive, not merely waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def session_processes(road):
    try:
        return {row[2] for row in road.windows()}
    except (StepFailed, subprocess.SubprocessError, OSError):
        return set()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--idle", type=int, default=0, metavar="SECONDS",
                        help="at the end, what each process costs over that many seconds of nothing")
    args = parser.parse_args()
    data = os.path.abspath(args.data)
    os.makedirs(data, exist_ok=True)
    os.environ.update(ZUNT_PREFIX=os.path.join(data, "prefix"), ZUNT_DESKTOP=os.path.join(data, "desktop"),
                      ZUNT_KERNEL_OBJECTS=os.path.join(data, "objects"))
    # The demo writes its ports here once its service runs; a file of an earlier run must not be
    # taken for them.
    ready = os.path.join(data, "service.json")
    if os.path.exists(ready):
        os.remove(ready)
    display = Display(os.path.join(data, "home"))
    demo = Demo(display, os.path.abspath(args.bin), data)
    ok = False
    road = None
    try:
        deadline = time.monotonic() + 120
        ports = None
        while ports is None and time.monotonic() < deadline and demo.process.poll() is None:
            try:
                with open(ready) as f:
                    ports = json.loads(f.readline())
            except (OSError, ValueError):
                time.sleep(0.05)
        if ports is None:
            print("display: the demo did not start its service:\n" + "\n".join(demo.lines), file=sys.stderr)
            return 1
        road = roadmod.Road(types.SimpleNamespace(bin=os.path.abspath(args.bin),
                                                  host=f"http://127.0.0.1:{ports['web']}",
                                                  control=f"http://127.0.0.1:{ports['control']}",
                                                  prefix=os.environ["ZUNT_PREFIX"], report=args.report))
        for old in os.listdir(road.report):
            if old.startswith(("display-", "session-")):
                os.remove(os.path.join(road.report, old))
        ok = walk(road, display, demo, args.idle)
    finally:
        session = session_processes(road) if road else set()
        status = demo.interrupt()
        deadline = time.monotonic() + 15
        while any(running(pid) for pid in session) and time.monotonic() < deadline:
            time.sleep(0.05)
        left = [pid for pid in session if running(pid)]
        display.close()
        if status is None:
            print("display: FAIL the demo did not end within a minute of Ctrl+C", flush=True)
            ok = False
        else:
            print(f"display: the demo ended with status {status} after Ctrl+C", flush=True)
        if left:
            print(f"display: FAIL processes of the session still run after the demo ended: {left}", flush=True)
            ok = False
        if road:
            road.write_report()
    if not ok:
        print("display: the demo said:\n" + "\n".join(demo.lines), file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
