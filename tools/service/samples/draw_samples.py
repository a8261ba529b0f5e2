#!/usr/bin/env python3
"""Draws the sample pages' pictures (harbor.jpg, market.jpg, lighthouse.jpg, hills.png). Run by hand from this
folder; the files it writes are kept. Needs ImageMagick's convert and the NanumGothic fonts."""

import subprocess

BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def harbor(path):
    # Evening sky over the sea, a low sun, two hills and a pier with a small boat.
    convert("-size", "640x400", "gradient:#F7B267-#6C8EBF",
            "(", "-size", "640x160", "gradient:#3E6E9E-#1D3557", ")", "-geometry", "+0+240", "-composite",
            "-fill", "#FFE8A3", "-draw", "circle 420,230 420,196",
            "-fill", "#35506B", "-draw", "path 'M 0,250 Q 120,170 260,245 Q 340,200 460,248 L 460,252 L 0,252 Z'",
            "-fill", "#F2C38B", "-draw", "rectangle 360,251 470,256",
            "-fill", "#8C5A3C", "-draw", "rectangle 80,300 300,312",
            "-fill", "#8C5A3C", "-draw", "rectangle 100,312 108,360 rectangle 180,312 188,360 rectangle 260,312 268,360",
            "-fill", "#FFFFFF", "-draw", "path 'M 380,330 L 470,330 L 455,350 L 395,350 Z'",
            "-fill", "#E63946", "-draw", "path 'M 422,328 L 422,280 L 452,326 Z'",
            "-stroke", "#A8C5E0", "-strokewidth", "2", "-fill", "none",
            "-draw", "path 'M 20,380 Q 60,372 100,380 T 180,380'",
            "-draw", "path 'M 480,300 Q 520,292 560,300 T 640,300'",
            "-quality", "88", path)


def market(path):
    # Stalls under striped awnings, with crates of fruit.
    d = ["-size", "640x400", "gradient:#FDF0D5-#F4D8A8"]
    colours = ["#E76F51", "#2A9D8F", "#E9C46A", "#264653"]
    for i in range(4):
        x = 20 + i * 155
        c = colours[i]
        d += ["-fill", "#FFFFFF", "-draw", f"rectangle {x},90 {x + 140},130"]
        for s in range(7):
            if s % 2 == 0:
                d += ["-fill", c, "-draw", f"rectangle {x + s * 20},90 {x + s * 20 + 20},130"]
        d += ["-fill", "#C9A77C", "-draw", f"rectangle {x + 10},130 {x + 130},300",
              "-fill", "#8D6E52", "-draw", f"rectangle {x},300 {x + 140},360"]
        for k in range(5):
            fruit = ["#D62828", "#F77F00", "#FCBF49", "#6A994E", "#9D4EDD"][(i + k) % 5]
            d += ["-fill", fruit, "-draw", f"circle {x + 18 + k * 26},{290} {x + 18 + k * 26 + 11},{290}"]
    d += ["-font", BOLD, "-pointsize", "34", "-fill", "#5A3E2B", "-annotate", "+200+55", "새벽 시장",
          "-quality", "88", path]
    convert(*d)


def hills(path):
    # A small banner for the long page.
    convert("-size", "300x120", "gradient:#CDE7F0-#FFFFFF",
            "-fill", "#7FB069", "-draw", "path 'M 0,120 Q 80,40 170,110 Q 230,60 300,100 L 300,120 Z'",
            "-fill", "#4F772D", "-draw", "path 'M 0,120 Q 120,80 300,120 Z'",
            path)


def lighthouse(path):
    # A white and red lighthouse on a rock under a clear noon sky.
    convert("-size", "480x640", "gradient:#9CCBEA-#E8F4FB",
            "(", "-size", "480x180", "gradient:#3F7CAC-#1D4E79", ")", "-geometry", "+0+460", "-composite",
            "-fill", "#6B705C", "-draw", "path 'M 60,520 Q 200,430 380,500 L 420,560 L 40,560 Z'",
            "-fill", "#FFFFFF", "-draw", "path 'M 205,470 L 215,200 L 265,200 L 275,470 Z'",
            "-fill", "#D62828", "-draw", "path 'M 211,330 L 213,290 L 267,290 L 269,330 Z'",
            "-fill", "#D62828", "-draw", "path 'M 207,430 L 209,390 L 271,390 L 273,430 Z'",
            "-fill", "#264653", "-draw", "rectangle 205,180 275,200",
            "-fill", "#FFE8A3", "-draw", "rectangle 220,150 260,180",
            "-fill", "#264653", "-draw", "path 'M 212,150 L 240,115 L 268,150 Z'",
            "-fill", "#FFFFFF", "-draw", "ellipse 90,110 46,16 0,360 ellipse 380,80 56,18 0,360",
            "-quality", "88", path)


harbor("harbor.jpg")
lighthouse("lighthouse.jpg")
market("market.jpg")
hills("hills.png")
