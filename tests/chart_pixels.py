"""Checks a browser's rendering of a chart: the pixels of one series' colour lie inside the plot
(or on the legend's sample of it) and run from the plot's lower left to its upper right.

Usage: chart_pixels.py CHART.svg SCREENSHOT.png COLOUR
Prints what it found; exits 1 when the picture is not so. The report's check (report_pages.py)
calls rising_line() on the charts of its page.
"""
import sys
import xml.etree.ElementTree as ElementTree

from PIL import Image

NS = "{http://www.w3.org/2000/svg}"


def colour_of(text):
    return tuple(int(text[i : i + 2], 16) for i in (1, 3, 5))


def drawn_in(pixel, want):
    """Whether the pixel is the colour `want` or a blend of it with the white ground, as the edge
    of a line drawn off the pixel grid is. A grey (text, frame, grid) is no blend of a colour, however
    near its shade."""
    paper = [255 - w for w in want]
    share = sum((255 - p) * d for p, d in zip(pixel, paper)) / max(sum(d * d for d in paper), 1)
    spread = max(pixel) - min(pixel)
    return (share >= 0.35 and all(abs(p - (255 - share * d)) <= 24 for p, d in zip(pixel, paper))
            and spread >= 0.5 * share * (max(paper) - min(paper)))


def rising_line(pixels, plot, area, samples, want, log):
    """Whether the pixels of colour `want` (drawn_in) inside `area` (left, top, right, bottom) lie in `plot`
    or on one of the legend `samples`, and draw one unbroken line across the plot from its lower
    left to its upper right."""
    left, top, right, bottom = plot
    inside, outside = [], []
    for y in range(int(area[1]), int(area[3])):
        for x in range(int(area[0]), int(area[2])):
            if not drawn_in(pixels[x, y], want):
                continue
            if left <= x <= right and top <= y <= bottom:
                inside.append((x, y))
            elif not any(a <= x <= c and b <= y <= d for a, b, c, d in samples):
                outside.append((x, y))
    log(f"plot {left},{top},{right},{bottom}")
    log(f"inside {len(inside)} outside {len(outside)} {outside[:5]}")
    if not inside:
        return False
    span = right - left
    first = [y for x, y in inside if x < left + span / 10]
    last = [y for x, y in inside if x > right - span / 10]
    log(f"left third rows {min(first, default=-1)}..{max(first, default=-1)}")
    log(f"right third rows {min(last, default=-1)}..{max(last, default=-1)}")
    xs = [x for x, _ in inside]
    covered = len(set(xs))
    log(f"columns {min(xs)}..{max(xs)}, {covered} of them coloured")
    return bool(
        not outside
        and first
        and last
        # a rising line: low on the left, high on the right, across the whole plot
        and min(first) > top + 0.8 * (bottom - top)
        and max(last) < top + 0.2 * (bottom - top)
        and min(xs) < left + 12
        and max(xs) > right - 12
        and covered == max(xs) - min(xs) + 1  # one unbroken line
    )


def main():
    svg_path, png_path, colour = sys.argv[1:4]
    root = ElementTree.parse(svg_path).getroot()
    plot = next(e for e in root.iter(NS + "rect") if e.get("id") == "plot")
    left, top = float(plot.get("x")), float(plot.get("y"))
    right, bottom = left + float(plot.get("width")), top + float(plot.get("height"))
    legend = next(e for e in root.iter(NS + "g") if e.get("id") == "legend")
    samples = []
    for line in legend.iter(NS + "line"):
        if line.get("stroke") == colour:
            x1, x2 = float(line.get("x1")), float(line.get("x2"))
            y = float(line.get("y1"))
            samples.append((x1 - 3, y - 4, x2 + 3, y + 4))

    image = Image.open(png_path).convert("RGB")
    width, height = image.size
    print(f"size {width}x{height}")
    good = rising_line(
        image.load(), (left, top, right, bottom), (0, 0, width, height), samples,
        colour_of(colour), print)
    print("good" if good else "bad")
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
