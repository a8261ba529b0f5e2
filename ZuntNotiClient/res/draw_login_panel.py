#!/usr/bin/env python3
"""Draws the login panel's pictures: its background (272 x 136, cut from the signed-out main
window where the panel sits, at (4, 27)), the login button, the automatic sign-in check (off and
on), the two account links and the site drop-down, each button as normal, hover and pressed parts
side by side. Run by hand from this folder after draw_main_window.py; the PNG files it writes are
kept. Needs ImageMagick's convert and the NanumGothic fonts (fonts-nanum)."""

import os
import subprocess

BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"
REGULAR = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
TMP = "/tmp/zunt-login-art"

# The main window's palette.
HEAD_TOP, HEAD_BOTTOM = "#2F5D9A", "#4C80C4"
PANEL, PANEL_BORDER = "#FFFFFF", "#B9C6DA"
TEXT, MUTED = "#23324A", "#6B7A92"
FIELD_BORDER = "#9FB0CA"

BACKGROUND = "login_background.png"


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def finish(path):
    convert(path, "+repage", "-depth", "8", f"PNG32:{path}")


def background():
    # The part of the signed-out window the panel covers, so that the two meet without a seam.
    convert("main_signed_out.png", "-crop", "272x136+4+27", "+repage",
            "-fill", TEXT, "-stroke", "none", "-font", BOLD, "-pointsize", "11",
            "-annotate", "+16+23", "아이디", "-annotate", "+16+46", "비밀번호",
            # Frames one pixel outside the three edits; the site field's frame holds the drop-down.
            "-fill", PANEL, "-stroke", FIELD_BORDER,
            "-draw", "rectangle 70.5,9.5 141.5,27.5",
            "-draw", "rectangle 161.5,9.5 248.5,27.5",
            "-draw", "rectangle 70.5,32.5 237.5,50.5",
            "-fill", MUTED, "-stroke", "none", "-font", REGULAR, "-pointsize", "11",
            "-annotate", "+147+23", "@",
            "-stroke", "#E3E9F2", "-draw", "line 14,102 258,102",
            "-fill", MUTED, "-stroke", "none", "-font", REGULAR, "-pointsize", "10",
            "-annotate", "+16+121", "처음이신가요? 회원가입 후 바로 쓸 수 있어요",
            BACKGROUND)
    finish(BACKGROUND)


def part(x, y, w, h, ops, out):
    convert(BACKGROUND, "-crop", f"{w}x{h}+{x}+{y}", "+repage", *ops, "-alpha", "off", out)


def strip(path, x, y, w, h, ops_of_state):
    parts = []
    for state in range(3):
        out = f"{TMP}/part-{state}.png"
        part(x, y, w, h, ops_of_state(state), out)
        parts.append(out)
    convert(*parts, "+append", path)
    finish(path)


def login_button(state):
    tops = ["#4C80C4", "#5B90D6", "#2F5D9A"]
    bottoms = ["#2F5D9A", "#3D6CAE", "#4C80C4"]
    return ["(", "-size", "68x20", f"gradient:{tops[state]}-{bottoms[state]}", ")", "-geometry", "+1+1",
            "-composite", "-fill", "none", "-stroke", "#244B80", "-draw", "roundrectangle 0.5,0.5 68.5,20.5 4,4",
            "-stroke", "none", "-fill", "#FFFFFF", "-font", BOLD, "-pointsize", "12", "-gravity", "center",
            "-annotate", f"+0+{1 if state == 2 else 0}", "로그인", "-gravity", "northwest"]


def check(on):
    def ops(state):
        border = ["#9FB0CA", "#5B86C6", "#3D6299"][state]
        o = ["-fill", "#5B86C6" if on else "#FFFFFF", "-stroke", border,
             "-draw", "roundrectangle 1.5,2.5 12.5,13.5 2,2"]
        if on:
            o += ["-fill", "none", "-stroke", "#FFFFFF", "-strokewidth", "1.8",
                  "-draw", "polyline 4,8 6.5,10.5 10.5,5", "-strokewidth", "1"]
        return o + ["-stroke", "none", "-fill", TEXT, "-font", REGULAR, "-pointsize", "11",
                    "-annotate", "+17+12", "자동 로그인"]
    return ops


def link(label, w):
    def ops(state):
        colour = [MUTED, "#2F5D9A", "#244B80"][state]
        o = ["-fill", colour, "-stroke", "none", "-font", REGULAR, "-pointsize", "11", "-annotate", "+2+12", label]
        if state:
            o += ["-stroke", colour, "-draw", f"line 2,14 {w - 3},14"]
        return o
    return ops


def drop_down(state):
    faces = ["#EEF2F8", "#DCE8F8", "#C5D6EE"]
    return ["-fill", faces[state], "-stroke", FIELD_BORDER, "-draw", "rectangle 0.5,0.5 16.5,16.5",
            "-fill", "#4C6A94", "-stroke", "none", "-draw", "polygon 5,7 12,7 8.5,11"]


def main():
    os.makedirs(TMP, exist_ok=True)
    background()                                                     # 3103
    strip("login_button.png", 83, 54, 70, 22, login_button)          # 3016
    strip("login_auto_off.png", 159, 58, 78, 16, check(False))       # 3008
    strip("login_auto_on.png", 159, 58, 78, 16, check(True))         # 3007
    strip("login_find.png", 84, 80, 104, 16, link("아이디·비밀번호 찾기", 104))  # 3015
    strip("login_join.png", 194, 80, 52, 16, link("회원가입", 52))   # 3122
    strip("login_site_menu.png", 231, 10, 17, 17, drop_down)         # 3150


if __name__ == "__main__":
    main()
