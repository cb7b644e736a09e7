#!/usr/bin/env python3
"""Writes the ten frames of the tray animation (resources/images/tray-N.svg).

Each frame is the program's icon with its pulse trace moved one tenth of its
length to the left, so that while a connection is up the trace scrolls across
the icon like a meter counting the call. Frame 0 is the icon itself, the
picture the tray shows while no connection is up.

Run it again after changing the icon's drawing below; the frames are kept in
the repository so that the build needs no Python.
"""
import pathlib
import sys

LEFT, RIGHT = 36.0, 220.0
PERIOD = RIGHT - LEFT
# One period of the trace, as (distance from its start, height).
TRACE = [(0, 76), (48, 76), (66, 34), (88, 112), (110, 54), (124, 76), (184, 76)]
FRAMES = 10

TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <title>Pulsim, frame {frame} of the tray animation</title>
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#3a8ee6"/>
      <stop offset="1" stop-color="#1b4f9c"/>
    </linearGradient>
  </defs>
  <!-- the tile -->
  <rect x="10" y="10" width="236" height="236" rx="44" fill="url(#tile)" stroke="#133a73" stroke-width="8"/>
  <!-- the pulse the line carries -->
  <polyline points="{points}"
            fill="none" stroke="#ffc83a" stroke-width="18" stroke-linecap="round" stroke-linejoin="round"/>
  <!-- the handset, resting: ear and mouth pieces down, the handle arched over them -->
  <path d="M 32 206 L 32 170 C 32 116 224 116 224 170 L 224 206 Q 224 216 214 216 L 168 216 Q 158 216 158 206
           L 158 184 C 158 160 98 160 98 184 L 98 206 Q 98 216 88 216 L 42 216 Q 32 216 32 206 Z"
        fill="#ffffff" stroke="#0e2c57" stroke-width="6" stroke-linejoin="round"/>
</svg>
"""


def height(u):
    """The trace's height at distance u from the start of a period."""
    u %= PERIOD
    for (u0, y0), (u1, y1) in zip(TRACE, TRACE[1:]):
        if u0 <= u <= u1:
            return y0 + (y1 - y0) * (u - u0) / (u1 - u0)
    return TRACE[-1][1]


def points(frame):
    shift = frame * PERIOD / FRAMES
    # The trace seen through the window [LEFT, RIGHT]: its corners, shifted,
    # and the two ends of the window.
    xs = {0.0, PERIOD}
    xs.update((u - shift) % PERIOD for u, _ in TRACE)
    return " ".join(f"{LEFT + x:g},{height(x + shift):g}" for x in sorted(xs))


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    for frame in range(FRAMES):
        (folder / f"tray-{frame}.svg").write_text(TEMPLATE.format(frame=frame, points=points(frame)))


if __name__ == "__main__":
    main()
