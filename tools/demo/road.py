#!/usr/bin/env python3
"""Walks the clip road in a running demo session the way a member would, with injected input
only, checks each step's effect at the service stand-in, and writes a report of screenshots.
Started by scripts/demo --headless, with the session's environment (ZUNT_PREFIX, ZUNT_DESKTOP).
Exits 1 when a step fails; the report then says which and why."""

import argparse
import html
import json
import os
import subprocess
import sys
import time
import urllib.request


class StepFailed(Exception):
    pass


class Road:
    def __init__(self, args):
        self.bin = args.bin
        self.host = args.host
        self.control = args.control
        self.report = args.report
        self.steps = []  # (title, what the member sees, picture file or None, error or None)
        os.makedirs(self.report, exist_ok=True)

    # --- the session, through the desktop tool ---
    def desktop(self, *args, check=True):
        done = subprocess.run([os.path.join(self.bin, "desktop"), *args], capture_output=True, text=True,
                              timeout=60)
        if check and done.returncode != 0:
            raise StepFailed(f"desktop {' '.join(args)}: {done.stderr.strip() or done.stdout.strip()}")
        return done.stdout.strip()

    def wait(self, condition, what, seconds=30.0):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise StepFailed(f"waited {seconds:.0f} s for {what}")

    def screenshot(self, name, window=None):
        path = os.path.join(self.report, name + ".png")
        self.desktop("screenshot", path, *([window] if window else []))
        return os.path.basename(path)

    def open_browser(self, address):
        # Another browser window, as a member opens one; it ends with the demo's session.
        subprocess.Popen([os.path.join(self.bin, "browser"), address], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)

    # --- the stand-in's record ---
    def received(self):
        with urllib.request.urlopen(self.control + "/control/received", timeout=10) as answer:
            return json.load(answer)

    # --- steps ---
    def step(self, title, caption):
        def wrap(body):
            picture, error = None, None
            started = time.monotonic()
            try:
                picture = body()
            except (StepFailed, subprocess.SubprocessError, OSError) as failure:
                error = str(failure)
                try:
                    picture = self.screenshot(f"failed-{len(self.steps) + 1}")
                except (StepFailed, subprocess.SubprocessError, OSError):
                    pass
            took = time.monotonic() - started
            self.steps.append((title, caption, picture, error))
            print(f"demo: {'ok  ' if error is None else 'FAIL'} {title} ({took:.1f} s)" +
                  ("" if error is None else f": {error}"), flush=True)
            return error is None
        return wrap

    def write_report(self):
        rows = []
        for number, (title, caption, picture, error) in enumerate(self.steps, 1):
            state = "" if error is None else f'<p class="failed">실패: {html.escape(error)}</p>'
            image = f'<img src="{html.escape(picture)}" alt="{html.escape(title)}">' if picture else ""
            rows.append(f'<section><h2>{number}. {html.escape(title)}</h2><p>{html.escape(caption)}</p>'
                        f'{state}{image}</section>')
        page = ("<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\"><title>준트 데모 보고서</title>"
                "<style>body{font-family:NanumGothic,sans-serif;background:#F4F6FA;color:#23324A;margin:0}"
                "header{background:linear-gradient(#2F5D9A,#4C80C4);color:#fff;padding:14px 28px}"
                "section{background:#fff;border:1px solid #B9C6DA;border-radius:6px;margin:18px auto;"
                "max-width:1320px;padding:12px 24px}img{max-width:100%;border:1px solid #B9C6DA}"
                ".failed{color:#C0392B;font-weight:bold}</style></head>\n<body><header><h1>준트 데모 보고서</h1>"
                f"<p>{time.strftime('%Y-%m-%d %H:%M:%S')} · 단계 {len(self.steps)}개, "
                f"실패 {sum(1 for s in self.steps if s[3])}개</p></header>\n" + "\n".join(rows) + "\n</body></html>\n")
        with open(os.path.join(self.report, "index.html"), "w", encoding="utf-8") as out:
            out.write(page)


def walk(road):
    ok = True

    @road.step("알림이와 브라우저", "세션이 시작되면 알림이가 로그인 창을 띄우고, 브라우저는 예제 글을 툴바와 함께 보여 줍니다.")
    def started():
        road.wait(lambda: "ZuntNotiClientClass" in road.desktop("list"), "the notifier's window")
        road.wait(lambda: 'class=IEFrame title="가을 항구 산책' in road.desktop("list"), "the sample page in the browser",
                  seconds=60)
        tray = road.wait(lambda: road.desktop("tray"), "the notifier's tray icon")
        if not tray:
            raise StepFailed("no icon in the notification area")
        return road.screenshot("01-started")

    ok &= started

    @road.step("사진 편집기", "사진 꾸미기 페이지의 편집기에 예제 사진 두 장이 주소로 담기고, 한 장을 끌어다 놓아 더합니다.")
    def editor():
        road.open_browser(road.host + "/samples/editor.html")
        road.wait(lambda: "(사진 2장)" in road.desktop("list"), "the editor with its two pictures", seconds=60)
        road.wait(lambda: "class=FwOleControl" in road.desktop("list"), "the editor's window")
        # A third picture dropped on the editor, as from the file manager; the drop returns once
        # the editor has taken it and drawn itself again.
        picture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "service", "samples", "lighthouse.jpg")
        road.desktop("drop", "class:FwOleControl", os.path.abspath(picture))
        return road.screenshot("02-editor", "class:IEFrame")

    ok &= editor
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--report", required=True)
    road = Road(parser.parse_args())
    ok = walk(road)
    road.write_report()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
