#!/usr/bin/env python3
"""Draws the capture guide tip's pictures: the speech bubbles (pointer below the bubble when the
tip stands above its button, above it when the tip stands below) for picking (10001, 10002) and
for the area (10003, 10004), and the three instructions drawn on them (10005 picture pick, 10006
area, 10007 content pick). Run by hand from this folder; the PNG files it writes are kept. Needs
ImageMagick's convert and the NanumGothic fonts (fonts-nanum).

The tip's window puts the anchor 15 pixels left of the bubble's middle, so the pointer sits
there; the instruction goes at (6, 6) on a bubble above and at (6, 16) on one below."""

import subprocess

BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"
REGULAR = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"

# The notifier's palette: white panels with a soft blue border, deep blue text, orange accent.
PANEL, BORDER = "#FFFFFF", "#7E9CC8"
TEXT, MUTED, ACCENT = "#23324A", "#6B7A92", "#FF7A1A"

BODY_H = 40   # the bubble's body
POINTER = 10  # the pointer's height


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def bubble(path, width, above):
    height = BODY_H + POINTER
    tip_x = width // 2 - 15
    if above:
        body = f"roundrectangle 0.5,0.5 {width - 1.5},{BODY_H - 0.5} 7,7"
        pointer = f"polygon {tip_x - 7},{BODY_H - 1.5} {tip_x + 7},{BODY_H - 1.5} {tip_x},{height - 0.5}"
        cover = f"line {tip_x - 6},{BODY_H - 1.5} {tip_x + 6},{BODY_H - 1.5}"
    else:
        body = f"roundrectangle 0.5,{POINTER + 0.5} {width - 1.5},{height - 1.5} 7,7"
        pointer = f"polygon {tip_x - 7},{POINTER + 1.5} {tip_x + 7},{POINTER + 1.5} {tip_x},0.5"
        cover = f"line {tip_x - 6},{POINTER + 1.5} {tip_x + 6},{POINTER + 1.5}"
    convert("-size", f"{width}x{height}", "xc:none", "-fill", PANEL, "-stroke", BORDER, "-strokewidth", "1",
            "-draw", body, "-draw", pointer, "-stroke", PANEL, "-draw", cover, path)


def instruction(path, width, title, hint):
    convert("-size", f"{width}x{BODY_H - 12}", "xc:none",
            "-fill", ACCENT, "-stroke", "none", "-draw", "circle 5,7 8,7",
            "-fill", TEXT, "-font", BOLD, "-pointsize", "11", "-annotate", "+13+11", title,
            "-fill", MUTED, "-font", REGULAR, "-pointsize", "10", "-annotate", "+13+25", hint,
            path)


bubble("tip_bubble_above.png", 200, True)
bubble("tip_bubble_below.png", 200, False)
bubble("tip_area_bubble_above.png", 220, True)
bubble("tip_area_bubble_below.png", 220, False)
instruction("tip_picture_text.png", 188, "그림으로 담을 곳을 누르세요", "Ctrl을 누르면 표 전체가 골라집니다")
instruction("tip_area_text.png", 208, "담을 영역을 마우스로 끄세요", "창 가장자리에서는 화면이 따라 움직입니다")
instruction("tip_content_text.png", 188, "내용으로 담을 곳을 누르세요", "Ctrl을 누르면 표 전체가 골라집니다")
