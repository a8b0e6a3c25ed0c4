#!/usr/bin/env python3
"""Clicks into an X display through XTest and times how long the screen takes to show the
result, one request per input line:

    click <x> <y> <rx> <ry> <rw> <rh>

moves the pointer to (x, y), waits for the hover to be drawn, takes the pixels of the region
(rx, ry, rw, rh) of the screen, presses and releases the button, then reads the region every
millisecond until its pixels differ. Answers one line: "<press µs> <changed µs>" in wall-clock
microseconds ("<press µs> -1" when nothing changed within 30 s). The desktop window runs no
script of ours, so what the operator sees is what counts: the pixels on the screen.

libX11 and libXtst through ctypes, as bench/page/xclick.py.

    DISPLAY=:99 python3 bench/page/xwatch.py
"""

import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")


class XImage(ctypes.Structure):
    # The fields up to the first two of its function table (Xlib.h); only these are read.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
        ("obdata", ctypes.c_char_p),
        ("create_image", ctypes.c_void_p),
        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
    ]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [
    ctypes.c_void_p,
    ctypes.c_ulong,
    ctypes.c_int,
    ctypes.c_int,
    ctypes.c_uint,
    ctypes.c_uint,
    ctypes.c_ulong,
    ctypes.c_int,
]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
root = x11.XDefaultRootWindow(display)


def pixels(x, y, w, h):
    image = x11.XGetImage(display, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not image:
        return b""
    data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
    image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
    return data


for line in sys.stdin:
    what, *args = line.split()
    if what != "click":
        print("-1 -1", flush=True)
        continue
    x, y, rx, ry, rw, rh = (int(a) for a in args)
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XSync(display, 0)
    time.sleep(0.3)  # the hover is drawn before the region is taken
    before = pixels(rx, ry, rw, rh)
    pressed = time.time_ns() // 1000
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)
    changed = -1
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if pixels(rx, ry, rw, rh) != before:
            changed = time.time_ns() // 1000
            break
        time.sleep(0.001)
    print(pressed, changed, flush=True)
