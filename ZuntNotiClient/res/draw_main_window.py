#!/usr/bin/env python3
"""Draws the notifier's main-window pictures: the two backgrounds (signed in, 280 x 355; signed
out, 280 x 225), the skin buttons (normal, hover and pressed parts side by side), the six counter
badges, the three tabs, the six tray icons (16 x 16) and the program's icon 448 (an icon file of
16, 32 and 48 pixels, 32-bit with alpha). Run by hand from this folder; the PNG
files it writes are kept. Needs ImageMagick's convert and the NanumGothic fonts (fonts-nanum).

Every button part is drawn over the crop of the background it sits on, so the parts are opaque
and their edges smooth whatever the button does with alpha. The stretched bands of the
backgrounds (rows 160-329 signed in, 25-199 signed out) vary only across, never down."""

import os
import struct
import subprocess

BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"
REGULAR = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
TMP = "/tmp/zunt-mainwin-art"

# Palette: a deep blue header, a pale blue-grey body, white panels with a soft blue border.
HEAD_TOP, HEAD_BOTTOM = "#2F5D9A", "#4C80C4"
BODY = "#EEF2F8"
PANEL, PANEL_BORDER = "#FFFFFF", "#B9C6DA"
TEXT, MUTED = "#23324A", "#6B7A92"
ACCENT = "#FF7A1A"

W = 280
HEAD_ROWS = 21


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def frame_top(draw, top):
    """The rounded top edge of a content panel at row `top`."""
    draw += ["-fill", PANEL, "-stroke", PANEL_BORDER, "-draw", f"roundrectangle 10.5,{top + 0.5} 269.5,{top + 40} 5,5"]


def signed_in(path):
    d = []
    # Rows 0-20: header (the same in both pictures, as the always-shown buttons sit on it).
    # Rows 22-72: member strip. Rows 74-118: badges. 123-147 tabs, 148-: content.
    convert("-size", "280x355", f"xc:{BODY}",
            "(", "-size", f"280x{HEAD_ROWS}", f"gradient:{HEAD_TOP}-{HEAD_BOTTOM}", ")", "-geometry", "+0+0",
            "-composite", "-fill", "#FFFFFF", "-font", BOLD, "-pointsize", "12", "-annotate", "+76+16", "알림이",
            "-fill", "#DCE8F8", "-stroke", "none", "-draw", f"line 0,{HEAD_ROWS} 279,{HEAD_ROWS}",
            # Member strip: a greeting label and the room of buttons 1102 and 1101.
            "-fill", TEXT, "-font", BOLD, "-pointsize", "12", "-annotate", "+14+46", "내 준트 소식",
            "-fill", MUTED, "-font", REGULAR, "-pointsize", "11", "-annotate", "+14+63", "새 소식을 바로 알려 드려요",
            # Badge panel.
            "-fill", PANEL, "-stroke", PANEL_BORDER, "-draw", "roundrectangle 10.5,73.5 269.5,118.5 5,5",
            "-stroke", "#E3E9F2", "-draw", "line 18,96 262,96",
            # Tab strip base line and the content panel: its top edge here, its sides below.
            "-stroke", PANEL_BORDER, "-fill", PANEL, "-draw", "roundrectangle 3.5,146.5 276.5,400 4,4",
            "-draw", "line 3,147 276,147",
            path)
    # Rows 330-354: the content panel's bottom edge and the sizing grip in the corner.
    convert(path, "-fill", BODY, "-stroke", "none", "-draw", "rectangle 0,330 279,354",
            "-fill", PANEL, "-stroke", PANEL_BORDER, "-draw", "roundrectangle 3.5,300 276.5,333.5 4,4",
            "-fill", MUTED, "-stroke", "none", "-font", REGULAR, "-pointsize", "10", "-annotate", "+12+347",
            "준트 알림이",
            "-stroke", "#9AA8BE", "-draw", "line 270,352 278,344", "-draw", "line 273,352 278,347",
            "-draw", "line 276,352 278,350", path)
    # The rows 160-329 are stretched: make them a copy of row 200 so nothing varies down.
    convert(path, "(", "+clone", "-crop", "280x1+0+200", "+repage", "-scale", "280x170!", ")",
            "-geometry", "+0+160", "-composite", path)


def signed_out(path):
    convert("-size", "280x225", f"xc:{BODY}",
            "(", "-size", f"280x{HEAD_ROWS}", f"gradient:{HEAD_TOP}-{HEAD_BOTTOM}", ")", "-geometry", "+0+0",
            "-composite", "-fill", "#FFFFFF", "-font", BOLD, "-pointsize", "12", "-annotate", "+76+16", "알림이",
            "-fill", PANEL, "-stroke", PANEL_BORDER, "-draw", "roundrectangle 8.5,22.5 271.5,260 5,5",
            path)
    convert(path, "-fill", BODY, "-stroke", "none", "-draw", "rectangle 0,200 279,224",
            "-fill", PANEL, "-stroke", PANEL_BORDER, "-draw", "roundrectangle 8.5,150 271.5,211.5 5,5",
            "-fill", MUTED, "-stroke", "none", "-font", REGULAR, "-pointsize", "10", "-annotate", "+12+221",
            "로그인하면 새 소식을 알려 드려요",
            "-stroke", "#9AA8BE", "-draw", "line 270,222 278,214", "-draw", "line 273,222 278,217", path)
    convert(path, "(", "+clone", "-crop", "280x1+0+100", "+repage", "-scale", "280x175!", ")",
            "-geometry", "+0+25", "-composite", path)


def finish(path):
    """Eight bits per channel with alpha, as the skin's decoder reads every picture."""
    convert(path, "+repage", "-depth", "8", f"PNG32:{path}")


def part(background, x, y, w, h, ops, out):
    convert(background, "-crop", f"{w}x{h}+{x}+{y}", "+repage", *ops, "-alpha", "off", out)


def strip(path, background, x, y, w, h, ops_of_state):
    parts = []
    for state in range(3):
        out = f"{TMP}/part-{state}.png"
        part(background, x, y, w, h, ops_of_state(state), out)
        parts.append(out)
    convert(*parts, "+append", path)
    finish(path)


def glyph_button(glyph_ops):
    """A 14 x 14 button on the header: a glyph, a light face on hover, a sunk face when pressed."""
    faces = [None, "#FFFFFF40", "#00000040"]

    def ops(state):
        o = []
        if faces[state]:
            o += ["-fill", faces[state], "-stroke", "none", "-draw", "roundrectangle 0,0 13,13 3,3"]
        return o + ["-stroke", "#FFFFFF", "-strokewidth", "1.6", "-fill", "none"] + glyph_ops
    return ops


def label_button(label, w, h, lit=False):
    tops = ["#FFFFFF", "#FFFFFF", "#D5E2F4"]
    bottoms = ["#E6ECF5", "#D6E5FA", "#EEF3FA"]
    borders = ["#9FB0CA", "#5B86C6", "#3D6299"]
    text = TEXT
    if lit:  # the checked state: a green face with white text
        tops = ["#5CC57A", "#6FD48C", "#3E9E5A"]
        bottoms = ["#32A052", "#40B060", "#54B872"]
        borders = ["#22803E", "#22803E", "#1A6630"]
        text = "#FFFFFF"

    def ops(state):
        o = ["(", "-size", f"{w - 2}x{h - 2}", f"gradient:{tops[state]}-{bottoms[state]}", ")",
             "-geometry", "+1+1", "-composite",
             "-fill", "none", "-stroke", borders[state], "-draw", f"roundrectangle 0.5,0.5 {w - 1.5},{h - 1.5} 3,3"]
        return o + ["-stroke", "none", "-fill", text, "-font", BOLD, "-pointsize", "11", "-gravity", "center",
                    "-annotate", f"+0+{1 if state == 2 else 0}", label, "-gravity", "northwest"]
    return ops


def home_button(state):
    faces = [None, "#FFFFFF30", "#00000030"]
    o = []
    if faces[state]:
        o += ["-fill", faces[state], "-stroke", "none", "-draw", "roundrectangle 0,0 59,12 3,3"]
    # A small house, then the service's name.
    return o + ["-fill", "#FFFFFF", "-stroke", "none", "-draw", "polygon 3,6 8.5,1 14,6",
                "-draw", "rectangle 5,6 12,11", "-fill", HEAD_TOP, "-draw", "rectangle 7.5,8 9.5,11",
                "-fill", "#FFFFFF", "-font", BOLD, "-pointsize", "12", "-annotate", "+18+11", "준트"]


def badge(label, colour, state):
    faces = [None, "#EAF2FD", "#D9E6F8"]
    o = []
    if faces[state]:
        o += ["-fill", faces[state], "-stroke", "none", "-draw", "roundrectangle 0,0 79,17 3,3"]
    return o + ["-fill", colour, "-stroke", "none", "-draw", "circle 6,9 10,9",
                "-fill", "#FFFFFF", "-draw", "circle 6,9 7.6,9",
                "-fill", TEXT, "-font", BOLD, "-pointsize", "11", "-annotate", "+13+13", label]


def tab(label, state):
    # Normal: a pale tab; hover: lit; pressed: the selected tab, joined to the panel below.
    tops = ["#E3E9F3", "#F1F5FB", "#FFFFFF"]
    bottoms = ["#CCD7E7", "#DCE6F3", "#FFFFFF"]
    o = ["-fill", BODY, "-stroke", "none", "-draw", "rectangle 0,0 91,22",
         "(", "-size", "90x22", f"gradient:{tops[state]}-{bottoms[state]}", ")", "-geometry", "+1+1",
         "-compose", "over", "-composite",
         "-fill", "none", "-stroke", PANEL_BORDER, "-draw", "roundrectangle 1.5,0.5 90.5,30 4,4"]
    if state == 2:
        o += ["-stroke", "#FFFFFF", "-draw", "line 2,23 89,23", "-stroke", ACCENT, "-draw", "line 4,1 87,1"]
    else:
        o += ["-stroke", PANEL_BORDER, "-draw", "line 0,23 91,23"]
    colour = TEXT if state == 2 else MUTED
    return o + ["-stroke", "none", "-fill", colour, "-font", BOLD, "-pointsize", "12", "-gravity", "center",
                "-annotate", "+0+0", label, "-gravity", "northwest"]


def tray_icon(path, ring=None, dot=False):
    # A white bell on the header's blue: at 16 pixels a letter would not read.
    convert(*bell_ops(ring, dot), "-resize", "16x16", path)
    finish(path)


def bell_ops(ring=None, dot=False):
    """The bell on the header's blue, drawn on a 64 x 64 canvas."""
    ops = ["-size", "64x64", "xc:none"]
    if ring:
        ops += ["-fill", ring, "-stroke", "none", "-draw", "roundrectangle 0,0 63,63 16,16"]
    ops += ["-fill", HEAD_TOP, "-stroke", "#1F4478", "-strokewidth", "2",
            "-draw", "roundrectangle 6,6 57,57 13,13",
            "-fill", "#FFFFFF", "-stroke", "none",
            "-draw", "path 'M 32,13 C 22,13 20,22 20,32 L 15,44 L 49,44 L 44,32 C 44,22 42,13 32,13 Z'",
            "-draw", "circle 32,49 32,44", "-draw", "circle 32,12 32,9"]
    if dot:
        ops += ["-fill", ACCENT, "-stroke", "#FFFFFF", "-strokewidth", "3",
                "-draw", "circle 50,14 50,3"]
    return ops


def program_icon(path):
    """The program's icon (resource 448): the tray's bell, filling more of its square at the
    larger sizes, written as an icon file of 32-bit DIB images (bottom-up BGRA rows, then the
    AND mask), as the window layer reads it."""
    images = []
    for side in (16, 32, 48):
        raw = subprocess.run(["convert", *bell_ops(), "-resize", f"{side}x{side}", "-depth", "8", "rgba:-"],
                             check=True, capture_output=True).stdout
        assert len(raw) == side * side * 4
        rows = [raw[y * side * 4:(y + 1) * side * 4] for y in range(side)]
        xor = b"".join(bytes(px for i in range(0, len(row), 4) for px in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                       for row in reversed(rows))
        mask_row = ((side + 31) // 32) * 4
        mask = bytes(mask_row * side)  # every pixel drawn: the alpha decides
        header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((side, header + xor + mask))
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for side, data in images:
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(data for _, data in images))


def main():
    os.makedirs(TMP, exist_ok=True)
    signed_in("main_signed_in.png")     # 3104
    signed_out("main_signed_out.png")   # 3105
    finish("main_signed_in.png")
    finish("main_signed_out.png")
    bg = "main_signed_in.png"
    strip("button_minimise.png", bg, 246, 5, 14, 14, glyph_button(["-draw", "line 3.5,10 10.5,10"]))       # 3017
    strip("button_close.png", bg, 261, 5, 14, 14,
          glyph_button(["-draw", "line 3.5,3.5 10.5,10.5", "-draw", "line 10.5,3.5 3.5,10.5"]))           # 3011
    # A push pin: an open head while off, a filled orange one while the window stays on top.
    pin = ["-draw", "line 7,8 7,12.5", "-draw", "circle 7,5.5 7,2.5"]
    strip("button_topmost_off.png", bg, 231, 5, 14, 14, glyph_button(pin))                                 # 3022
    strip("button_topmost_on.png", bg, 231, 5, 14, 14,
          glyph_button(["-fill", ACCENT] + pin))                                                            # 3023
    strip("button_home.png", bg, 9, 8, 60, 13, home_button)                                                # 3027
    strip("button_board_off.png", bg, 173, 31, 44, 20, label_button("전광판", 44, 20))   # 3010
    strip("button_board_on.png", bg, 173, 31, 44, 20, label_button("전광판", 44, 20, lit=True))    # 3009
    strip("button_options.png", bg, 219, 31, 52, 20, label_button("환경설정", 52, 20))                    # 3012
    tabs = [("tab_boxes.png", 3, "내 박스"), ("tab_comments.png", 95, "코멘트"), ("tab_notice.png", 187, "공지")]
    for name, x, label in tabs:                                                                            # 3109-3111
        strip(name, bg, x, 123, 92, 24, lambda state, label=label: tab(label, state))
    badges = [("badge_new_posts.png", 23, 78, "새글", "#3F7FD0"),       # 3112, kind 6
              ("badge_guestbook.png", 105, 78, "방명록", "#37A35F"),    # 3113, kind 0
              ("badge_links.png", 187, 78, "받은링크", "#8A63C4"),      # 3114, kind 2
              ("badge_comments.png", 23, 97, "댓글", "#E0832E"),        # 3115, kind 4
              ("badge_notes.png", 105, 97, "쪽지", "#D0505E"),          # 3116, kind 1
              ("badge_visits.png", 187, 97, "오늘방문", "#2E9AA6")]     # 3117, kind 3
    for name, x, y, label, colour in badges:
        strip(name, bg, x, y, 80, 18, lambda state, label=label, colour=colour: badge(label, colour, state))
    tray_icon("tray_normal.png")                       # 0x161
    tray_icon("tray_waiting.png", dot=True)            # 0x160
    for i, ring in enumerate(["#FFB36640", "#FF9A3A80", "#FF8520C0", "#FF7A1AFF"]):
        tray_icon(f"tray_blink{i + 2}.png", ring=ring, dot=True)   # 0x162-0x165
    program_icon("notifier.ico")                       # 448


if __name__ == "__main__":
    main()
