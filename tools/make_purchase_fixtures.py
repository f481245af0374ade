#!/usr/bin/python3
"""Writes the purchase-sheet fixtures of tests/fixtures/purchase.

Needs python3 and, for the .xls file, the Debian package python3-xlwt. The .xlsx
files are written by hand (zip + XML) so that they hold exactly the cell kinds the
reader must know: shared and inline strings, numbers, date cells by style.

damaged.xls is not written here: it is an input found by the workbook fuzz target
(make fuzz, FUZZ_XLS=1) on which FreeXL reads outside its buffers, kept as found.

    /usr/bin/python3 tools/make_purchase_fixtures.py   (the system Python, which sees python3-xlwt)
"""
import datetime
import os
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "purchase")

TITLES = ["批号", "名称", "编码", "材质", "规格", "加膜", "颜色", "数量", "单位", "屈光", "散光", "有效期至", "进价"]
# Cells: ("s", text) shared string, ("i", text) inline string, ("n", number), ("d", date) date cell.
ROWS = [
    [("s", "P1"), ("s", "普通镜片"), ("n", 2501050003), ("s", "树脂"), None, None, None, ("n", 5), ("s", "片"),
     ("s", "-1.00"), ("s", "-0.50"), ("d", datetime.date(2027, 6, 30)), ("n", 12.5)],
    [],
    [("s", "P2"), ("s", "护理液"), ("i", "A001"), None, None, None, None, ("n", 3), ("s", "瓶"), None, None,
     ("s", "20270630"), ("n", 8)],
    [None, ("s", "护理液"), ("i", "A001"), None, None, None, None, ("n", 2), ("s", "瓶"), None, None,
     ("n", 20271231), ("n", 8)],
    [None, ("s", "护理液"), ("i", "A001"), None, None, None, None, ("n", 1), ("s", "瓶"), None, None,
     ("s", "2027/13/45"), ("n", 8)],
]


def col_name(i):
    s = ""
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        s = chr(65 + r) + s
    return s


def esc(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write_xlsx(path, sheets):
    """sheets: list of (name, titles, rows)."""
    shared = []

    def sst(t):
        if t not in shared:
            shared.append(t)
        return shared.index(t)

    sheet_xml = []
    for _name, titles, rows in sheets:
        out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
        for r, row in enumerate([[("s", t) for t in titles]] + rows, start=1):
            cells = []
            for c, cell in enumerate(row):
                if cell is None:
                    continue
                ref = "%s%d" % (col_name(c), r)
                kind, v = cell
                if kind == "s":
                    cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, sst(v)))
                elif kind == "i":
                    cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, esc(v)))
                elif kind == "n":
                    cells.append('<c r="%s"><v>%s</v></c>' % (ref, repr(v)))
                elif kind == "d":
                    serial = (v - datetime.date(1899, 12, 30)).days
                    cells.append('<c r="%s" s="1"><v>%d</v></c>' % (ref, serial))
            if cells:
                out.append('<row r="%d">%s</row>' % (r, "".join(cells)))
        out.append("</sheetData></worksheet>")
        sheet_xml.append("".join(out))

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        wb = ['<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
              'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>']
        rels = ['<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
        for i, (name, _t, _r) in enumerate(sheets, start=1):
            wb.append('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (esc(name), i, i))
            rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
                        'Target="worksheets/sheet%d.xml"/>' % (i, i))
            z.writestr("xl/worksheets/sheet%d.xml" % i, sheet_xml[i - 1])
        wb.append("</sheets></workbook>")
        n = len(sheets) + 1
        rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>' % n)
        rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' % (n + 1))
        rels.append("</Relationships>")
        z.writestr("xl/workbook.xml", "".join(wb))
        z.writestr("xl/_rels/workbook.xml.rels", "".join(rels))
        z.writestr("xl/sharedStrings.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                   + "".join("<si><t>%s</t></si>" % esc(s) for s in shared) + "</sst>")
        z.writestr("xl/styles.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                   '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>')


def cell_text(cell):
    if cell is None:
        return ""
    kind, v = cell
    if kind == "d":
        return v.strftime("%Y-%m-%d")
    if kind == "n":
        return ("%d" % v) if float(v).is_integer() else repr(v)
    return v


def write_csv(path, encoding, bom):
    lines = [",".join(TITLES)]
    for row in ROWS:
        lines.append(",".join(cell_text(c) for c in row) if row else "")
    data = ("\r\n".join(lines) + "\r\n").encode(encoding)
    with open(path, "wb") as f:
        f.write((b"\xef\xbb\xbf" if bom else b"") + data)


def write_xls(path):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    wb.add_sheet("说明").write(0, 0, "进货表")
    ws = wb.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for c, t in enumerate(TITLES):
        ws.write(0, c, t)
    for r, row in enumerate(ROWS, start=1):
        for c, cell in enumerate(row):
            if cell is None:
                continue
            kind, v = cell
            if kind == "d":
                ws.write(r, c, v, date_style)
            else:
                ws.write(r, c, v)
    wb.save(path)


def main():
    os.makedirs(OUT, exist_ok=True)
    sheets = [("说明", ["进货表"], []), ("Sheet1", TITLES, ROWS)]
    write_xlsx(os.path.join(OUT, "purchase.xlsx"), sheets)
    write_xlsx(os.path.join(OUT, "nosheet.xlsx"), [("Data", TITLES, ROWS)])
    missing = [t for t in TITLES if t not in ("散光", "单位")]
    write_xlsx(os.path.join(OUT, "missingtitle.xlsx"),
               [("Sheet1", missing, [[c for c, t in zip(r, TITLES) if t not in ("散光", "单位")] for r in ROWS])])
    write_csv(os.path.join(OUT, "purchase_gbk.csv"), "gbk", False)
    write_csv(os.path.join(OUT, "purchase_utf8.csv"), "utf-8", True)
    write_xls(os.path.join(OUT, "purchase.xls"))
    with open(os.path.join(OUT, "purchase.xlsx"), "rb") as f:
        whole = f.read()
    with open(os.path.join(OUT, "damaged.xlsx"), "wb") as f:
        f.write(whole[: len(whole) // 3])
    # An encrypted workbook is an OLE container with an encrypted package inside.
    with open(os.path.join(OUT, "encrypted.xlsx"), "wb") as f:
        f.write(bytes.fromhex("D0CF11E0A1B11AE1") + bytes(504) + b"EncryptedPackage" + bytes(1000))


if __name__ == "__main__":
    main()
