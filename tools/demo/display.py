#!/usr/bin/env python3
"""scripts/demo as a member sees it: on an X display of its own (Xvfb), driven only through that
display with xdotool. The display must show the notifier, its tray icon and the browser with the
band as the session draws them; the member signs in by typing into the login panel, drags over
the article's lead paragraph, presses the band's content button, and the clip must come up in the
posting page, which is then stored and checked at the service stand-in. Ctrl+C then ends the demo,
which must leave nothing running. Pictures of the display go to --report.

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
# What the demo may cost while nothing happens, in percent of one core: all its processes
# together, and the display mirror alone (it sleeps while the session stands still). The total
# moves by a point or two from run to run on a loaded machine (the web engines' own housekeeping
# and the profile writes they put off until after the walk), so it is printed against its bar and
# fails the walk only past a bound that no run of a sound build comes near: a thread that polls
# where it should block costs more than that.
IDLE_BAR = 3.0
IDLE_BOUND = 10.0
SHOW_BAR = 1.0


class Display:
    """An X server of our own, on a display number it picks itself."""

    def __init__(self):
        self.server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                        "-nolisten", "tcp"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True, start_new_session=True)
        number = self.server.stdout.readline().strip()
        if not number.isdigit():
            self.close()
            raise StepFailed("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)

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
        icon = road.wait(lambda: re.search(r"tip=\"준트 알림이\" rect=(\d+),(\d+),(\d+),(\d+)", road.desktop("tray")),
                         "the notifier's tray icon")
        tray = tuple(int(v) for v in icon.groups())
        road.wait(shows(road, display, "notifier", lambda: road.rect("class:ZuntNotiClientClass")),
                  "the display to show the notifier", seconds=60)
        road.wait(shows(road, display, "tray", lambda: (tray[0] - 4, tray[1] - 4, tray[2] + 4, tray[3] + 4)),
                  "the display to show the tray icon", seconds=60)
        road.wait(shows(road, display, "band", lambda: road.rect("class:SnabberToolBarCtrl_Class")),
                  "the display to show the band", seconds=60)
        road.wait(shows(road, display, "browser", lambda: road.rect("class:IEFrame")),
                  "the display to show the browser", seconds=90)
        return display.picture(os.path.join(road.report, "display-01-shown.png"))

    ok &= shown
    if not ok:
        return ok

    @road.step("화면에서 로그인", "로그인 창의 아이디와 비밀번호 칸을 눌러 입력하고, '자동 로그인'과 '로그인'을 누릅니다.")
    def signed_in():
        panel = road.wait(lambda: road.window("ZuntLoginWindow", top_level=False), "the login panel", seconds=60)
        display.click(*panel_point(road, panel, "id"))
        display.x("xdotool", "type", "--delay", "40", MEMBER)
        display.click(*panel_point(road, panel, "password"))
        display.x("xdotool", "type", "--delay", "40", PASSWORD)
        display.click(*panel_point(road, panel, "automatic"))
        display.click(*panel_point(road, panel, "login"))
        road.wait(road.server_accepted, "the notification server to accept the member", seconds=90)
        road.wait(road.signed_in, "the notifier to be signed in")
        road.wait(lambda: not road.window("ZuntLoginWindow", top_level=False), "the login panel to give way")
        return display.picture(os.path.join(road.report, "display-02-signed-in.png"))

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
        shot = display.picture(os.path.join(road.report, "display-03-posting.png"))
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
        return display.picture(os.path.join(road.report, "display-04-idle.png"))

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
    display = Display()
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
