"""Checks moxdb's report as a reader meets it: the file alone (an HTML5 parser in strict mode, no
outside reference, no script, every picture with a text alternative), the page drawn by headless
Chromium 1280 and 400 pixels wide (no text under 10 pixels, a company's line in the colour of its
change), and printed on A4 (a table's caption and heading on the page of its first rows).

Usage: report_pages.py BROWSER REPORT.html WORK [RISING...]
BROWSER is the command that starts the browser (the tests' browserCommand); WORK an empty folder
for the screenshots, the PDF and its pages; each RISING the id prefix of a chart whose first line
must rise across its plot. Prints what it found and "good" or "bad"; exits 1 when bad.
"""
import html
import json
import os
import re
import subprocess
import sys

import html5lib
from PIL import Image

from chart_pixels import colour_of, drawn_in, rising_line

SVG = "{http://www.w3.org/2000/svg}"
WIDTHS = (1280, 400)
SMALLEST_TEXT = 10  # CSS pixels
# Chromium's window is never narrower than about 500 pixels, so the page is drawn in a frame
# of the width wanted, which is then all the page knows of the window. The frame never shows a
# scroll bar, as a phone's window shows none that takes width: a page whose height lies between
# its heights with and without one would otherwise be measured 15 pixels narrow.
WRAPPER = """<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body {{ margin: 0; }} iframe {{ border: 0; display: block; width: {width}px; height: {height}px; }}
</style></head><body><iframe scrolling="no" src="{report}"></iframe><script>
window.onload = () => {{
  const page = document.querySelector("iframe").contentDocument;
  const box = (e) => {{ const r = e.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom]; }};
  const found = {{ width: page.documentElement.clientWidth,
    scrollWidth: page.documentElement.scrollWidth,
    height: Math.ceil(page.documentElement.getBoundingClientRect().height),
    blocks: [], tables: [], charts: [] }};
  for (const e of page.querySelectorAll("h1, h2, header p, section > p, div.table, figure"))
    found.blocks.push({{ tag: e.tagName, text: e.textContent.slice(0, 40), box: box(e) }});
  for (const e of page.querySelectorAll("div.table"))
    found.tables.push({{ box: box(e), table: box(e.querySelector("table")) }});
  for (const e of page.querySelectorAll("svg")) {{
    const plot = e.querySelector("rect[id$=plot]");
    const legend = [...e.querySelectorAll("g[id$=legend] line")];
    const tone = e.closest("figure").querySelector("figcaption span");
    found.charts.push({{ id: plot.id.slice(0, -4), box: box(e), plot: box(plot),
      samples: legend.map(box), first: legend[0].getAttribute("stroke"),
      tone: tone && tone.className ? page.defaultView.getComputedStyle(tone).color : null }});
  }}
  // The size each text is drawn at: its type's size times the picture's scale, and its box.
  found.texts = [];
  for (const t of page.querySelectorAll("svg text"))
    found.texts.push({{ text: t.textContent.slice(0, 30), height: box(t)[3] - box(t)[1],
      size: parseFloat(page.defaultView.getComputedStyle(t).fontSize) * t.getScreenCTM().a }});
  const walker = page.createTreeWalker(page.body, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode()); )
    if (node.textContent.trim() && !node.parentElement.closest("svg"))
      found.texts.push({{ text: node.textContent.trim().slice(0, 30),
        size: parseFloat(page.defaultView.getComputedStyle(node.parentElement).fontSize) }});
  document.title = JSON.stringify(found);
}};
</script></body></html>
"""


class Check:
    def __init__(self):
        self.faults = []

    def expect(self, condition, what):
        if not condition:
            self.faults.append(what)
            print("FAULT:", what)
        return condition


def run(command):
    return subprocess.run(command, shell=True, capture_output=True, text=True, timeout=120)


def words(text):
    return text.split()


def the_file(path, check):
    """The document as the strict parser reads it; its tables' rows and its charts' texts."""
    raw = open(path, "rb").read()
    text = raw.decode("utf-8")
    check.expect('<meta charset="utf-8">' in text, "no <meta charset>")
    check.expect("http" not in text.lower(), "an http reference")
    check.expect("<script" not in text.lower(), "a script")
    check.expect(not re.search(r"\b(src|href)\s*=", text, re.I), "a src or href")
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        document = parser.parse(raw)
    except html5lib.html5parser.ParseError as error:
        check.expect(False, f"HTML5 parse error: {error}")
        return 0, [], []
    rows = []
    tables = list(document.iter("table"))
    for table in tables:
        widths = []
        for tr in table.iter("tr"):
            cells = [cell for cell in tr if cell.tag in ("td", "th")]
            widths.append(sum(int(cell.get("colspan", "1")) for cell in cells))
            texts = ["".join(cell.itertext()).strip() for cell in cells]
            rows.append([text for text in texts if text])
        # Every row as wide as the heading, so that its rules run under every column.
        check.expect(all(w == widths[0] for w in widths),
                     f"a table's rows have {widths} cells, its heading {widths[0]}")
    charts = []
    for svg in document.iter(SVG + "svg"):
        label = svg.get("aria-label", "")
        title = svg.find(SVG + "title")
        check.expect(svg.get("role") == "img", "a chart without role=img")
        check.expect(title is not None and title.text == label and len(label) > 20,
                     f"a chart without its text alternative: {label!r}")
        texts = [t.text or "" for t in svg.iter(SVG + "text")]
        charts.append({"label": label, "texts": texts})
    print(f"file: {len(tables)} tables of {len(rows)} rows, {len(charts)} charts")
    return len(tables), rows, charts


def overlapping(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > 0.5 and min(a[3], b[3]) - max(a[1], b[1]) > 0.5


def on_screen(browser, report, work, width, rising, tables, charts, check):
    wrapper = os.path.join(work, f"frame{width}.html")
    # First the height the page takes, then the page drawn in a frame of that height.
    height = 20000
    for _ in range(2):
        with open(wrapper, "w") as out:
            out.write(WRAPPER.format(width=width, height=height, report="file://" + report))
        dom = run(f"{browser} --allow-file-access-from-files --window-size={max(width, 600)},"
                  f"{height} --dump-dom file://{wrapper}")
        found = re.search(r"<title>(.*?)</title>", dom.stdout, re.S)
        if not check.expect(found, f"{width}: no measurement ({dom.stderr[-300:]})"):
            return
        layout = json.loads(html.unescape(found.group(1)))
        height = int(layout["height"]) + 8
    print(f"{width}: page {layout['width']} wide ({layout['scrollWidth']} with overflow), "
          f"{height} high, {len(layout['tables'])} tables, {len(layout['charts'])} charts")
    check.expect(layout["width"] == width, f"{width}: the page is {layout['width']} wide")
    check.expect(layout["scrollWidth"] <= width, f"{width}: something sticks out sideways")
    check.expect(len(layout["tables"]) == tables, f"{width}: tables missing")
    check.expect(len(layout["charts"]) == len(charts), f"{width}: charts missing")
    blocks = layout["blocks"]
    for i, a in enumerate(blocks):
        check.expect(a["box"][0] >= 0 and a["box"][2] <= width + 0.5,
                     f"{width}: {a['tag']} {a['text']!r} outside the page {a['box']}")
        for b in blocks[i + 1:]:
            check.expect(not overlapping(a["box"], b["box"]),
                         f"{width}: {a['tag']} {a['text']!r} overlaps {b['tag']} {b['text']!r}")
    scrolled = sum(1 for t in layout["tables"] if t["table"][2] > t["box"][2] + 0.5)
    print(f"{width}: {scrolled} tables scroll in their box")
    smallest = min(layout["texts"], key=lambda t: t["size"])
    print(f"{width}: {len(layout['texts'])} texts, the smallest {smallest['size']:.1f} px "
          f"({smallest['text']!r})")
    for text in layout["texts"]:
        check.expect(text["size"] >= SMALLEST_TEXT and text.get("height", 99) >= SMALLEST_TEXT,
                     f"{width}: {text['text']!r} drawn {text['size']:.1f} px")
    for chart in layout["charts"]:
        # A company's line is drawn in the colour its caption gives its change.
        if chart["tone"] is not None:
            check.expect(chart["tone"] == "rgb({}, {}, {})".format(*colour_of(chart["first"])),
                         f"chart {chart['id']} drawn in {chart['first']}, its change in "
                         f"{chart['tone']}")

    png = os.path.join(work, f"page{width}.png")
    shot = run(f"{browser} --window-size={max(width, 600)},{height} "
               f"--screenshot={png} file://{wrapper}")
    if not check.expect(os.path.exists(png), f"{width}: no screenshot ({shot.stderr[-300:]})"):
        return
    image = Image.open(png).convert("RGB")
    pixels = image.load()
    for table in layout["tables"]:
        left, top, right, bottom = (int(v) for v in table["box"])
        dark = sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
                   if sum(pixels[x, y]) < 200)
        check.expect(dark > 200, f"{width}: a table with no text drawn at {table['box']}")
    for chart in layout["charts"]:
        want = colour_of(chart["first"])
        left, top, right, bottom = chart["plot"]
        drawn = sum(1 for y in range(int(top), int(bottom)) for x in range(int(left), int(right))
                    if drawn_in(pixels[x, y], want))
        check.expect(drawn > 20, f"{width}: chart {chart['id']} has no line")
        if chart["id"] in rising:
            samples = [(s[0] - 3, s[1] - 4, s[2] + 3, s[3] + 4) for s in chart["samples"]]
            good = rising_line(pixels, chart["plot"], chart["box"], samples, want,
                               lambda line: print(f"{width}: {chart['id']} {line}"))
            check.expect(good, f"{width}: the line of {chart['id']} does not rise")


def on_paper(browser, report, work, rows, charts, check):
    pdf = os.path.join(work, "report.pdf")
    printed = run(f"{browser} --no-pdf-header-footer --print-to-pdf={pdf} file://{report}")
    if not check.expect(os.path.exists(pdf), f"no PDF ({printed.stderr[-300:]})"):
        return
    run(f"pdftoppm -r 50 -png {pdf} {os.path.join(work, 'sheet')}")
    sheets = sorted(f for f in os.listdir(work) if f.startswith("sheet") and f.endswith(".png"))
    # Nothing in the outer 9 mm of a sheet: the page's margin is 14 mm, so whatever is there
    # has run off the printed area.
    for name in sheets:
        image = Image.open(os.path.join(work, name)).convert("L")
        width, height = image.size
        edge = round(9 / 25.4 * 50)
        pixels = image.load()
        stray = [(x, y) for y in range(height) for x in range(width)
                 if (x < edge or x >= width - edge or y < edge or y >= height - edge)
                 and pixels[x, y] < 240]
        check.expect(not stray, f"{name}: drawn in the margin at {stray[:3]}")

    boxes = run(f"pdftotext -bbox {pdf} -").stdout
    pages = []
    for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', boxes, re.S):
        check.expect(abs(float(page.group(1)) - 595.3) < 2 and abs(float(page.group(2)) - 841.9) < 2,
                     f"a page of {page.group(1)} x {page.group(2)} points, not A4")
        pages.append([(html.unescape(m.group(5)), float(m.group(2)), float(m.group(4)))
                      for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"'
                                           r' yMax="([\d.]+)">(.*?)</word>', page.group(3))])
    print(f"paper: {len(pages)} A4 pages")

    def lines_with(page, word):
        return [(top, bottom) for text, top, bottom in page if text == word]

    # A row is whole on one page: its first and its last word on one line of one page.
    for row in rows:
        first, last = words(row[0])[0], words(row[-1])[-1]
        whole = any(abs(a[0] - b[0]) < 1 for page in pages
                    for a in lines_with(page, first) for b in lines_with(page, last))
        check.expect(whole, f"table row {row} not whole on a page")
    # A chart is whole on one page: every text it draws is on the same one.
    for chart in charts:
        needed = {words(t)[0] for t in chart["texts"] if words(t)}
        whole = any(needed <= {text for text, _, _ in page} for page in pages)
        check.expect(whole, f"chart {chart['texts'][:1]} not whole on a page")


def pdf_pages(browser, page, pdf):
    """The words of each sheet of `page` printed to `pdf`, as (text, top, bottom)."""
    printed = run(f"{browser} --no-pdf-header-footer --print-to-pdf={pdf} file://{page}")
    if not os.path.exists(pdf):
        return None, printed.stderr[-300:]
    boxes = run(f"pdftotext -bbox {pdf} -").stdout
    pages = []
    for sheet in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', boxes, re.S):
        pages.append([(html.unescape(m.group(5)), float(m.group(2)), float(m.group(4)))
                      for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"'
                                           r' yMax="([\d.]+)">(.*?)</word>', sheet.group(3))])
    return pages, boxes


def breaks(browser, report, work, check):
    """Each table of the page printed after blank space of every height that brings its top near
    the foot of a sheet: its caption and heading are on the sheet of its first two rows."""
    text = open(report, encoding="utf-8").read()
    head = text[: text.index("</head>")]
    tables = re.findall(r'<div class="table">\n<table>.*?</table>\n</div>\n', text, re.S)
    trials, expected = [], []
    for n, table in enumerate(tables):
        parsed = html5lib.parse(table, namespaceHTMLElements=False)
        caption = parsed.find(".//caption")
        rows = [" ".join("".join(c.itertext()) for c in tr if c.tag in ("td", "th")).split()
                for tr in parsed.iter("tr")]
        if caption is None or len(rows) < 2:
            continue
        # The first word of the caption, of the heading and of the first two rows, each a word
        # of its own on a sheet.
        wanted = ["".join(caption.itertext()).split()[0]] + [row[0] for row in rows[:3]]
        for space in range(230, 268, 3):  # mm; an A4 sheet holds 269 within its margins
            trials.append(f'<p>trial{len(expected)}</p><div style="height: {space}mm"></div>'
                          f'{table}<div style="break-before: page"></div>')
            expected.append(wanted)
    page = os.path.join(work, "breaks.html")
    with open(page, "w", encoding="utf-8") as out:
        out.write(head + "</head>\n<body>\n" + "".join(trials) + "</body>\n</html>\n")
    pages, problem = pdf_pages(browser, page, os.path.join(work, "breaks.pdf"))
    if not check.expect(pages, f"no PDF of the break trials ({problem})"):
        return
    trial, apart = -1, 0
    for sheet in pages:
        texts = [t for t, _, _ in sheet]
        for t in texts:
            if t.startswith("trial"):
                trial = int(t[5:])
        caption, *kept = expected[trial]
        if caption in texts and not all(word in texts for word in kept):
            apart += 1
            check.expect(False, f"trial {trial}: caption {caption!r} without all of {kept} "
                         "(its heading and first rows) on its sheet")
    print(f"paper: {len(expected)} trials of {len(tables)} tables, {apart} torn")


def main():
    browser, report, work = sys.argv[1:4]
    rising = set(sys.argv[4:])
    report, work = os.path.abspath(report), os.path.abspath(work)
    check = Check()
    tables, rows, charts = the_file(report, check)
    check.expect(tables > 0 and charts, "no table or no chart")
    for width in WIDTHS:
        on_screen(browser, report, work, width, rising, tables, charts, check)
    on_paper(browser, report, work, rows, charts, check)
    breaks(browser, report, work, check)
    print("good" if not check.faults else f"bad: {len(check.faults)} faults")
    return 0 if not check.faults else 1


if __name__ == "__main__":
    sys.exit(main())
