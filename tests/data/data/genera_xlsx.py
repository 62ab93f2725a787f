#!/usr/bin/env python3
"""Writes the workbook fixtures of the price-list import tests.

No spreadsheet program installs on the build machines, so the workbooks are
written here the way LibreOffice Calc and Excel lay them out: the first sheet
of the workbook is worksheets/sheet2.xml, strings are shared (one with
rich-text runs) or inline, rows and cells are sparse. The hostile files of
the replay corpus (fuzz_import/) are written here too. Run it from this folder.
"""
import zipfile

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
NSR = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
DATE = (1980, 1, 1, 0, 0, 0)


def scrivi(nome, voci):
    with zipfile.ZipFile(nome, "w", zipfile.ZIP_DEFLATED) as z:
        for percorso, testo in voci:
            info = zipfile.ZipInfo(percorso, DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, testo)


def cartella(fogli):
    sheets = "".join(
        f'<sheet name="{n}" sheetId="{i + 1}" r:id="{rid}"/>' for i, (n, rid) in enumerate(fogli))
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook {NS} {NSR}><sheets>{sheets}</sheets></workbook>'


def legami(voci):
    rels = "".join(f'<Relationship Id="{i}" Type="{REL}/{t}" Target="{d}"/>' for i, t, d in voci)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<Relationships '
            'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + "</Relationships>")


CONDIVISE = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst {NS} count="8" uniqueCount="8">'
             "<si><t>Tipologia</t></si><si><t>Categoria</t></si>"
             '<si><r><rPr><b/></rPr><t>Descri</t></r><r><t xml:space="preserve">zione </t></r></si>'
             "<si><t>Prezzo (€)</t></si><si><t>IVA</t></si><si><t>Preferito</t></si>"
             "<si><t>Note</t></si>"
             '<si><r><t>Carbo</t></r><r><rPr><i/></rPr><t>nara</t></r><rPh sb="0" eb="1"><t>X</t></rPh></si>'
             "</sst>")

FOGLIO = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet {NS} {NSR}><sheetData>'
          '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>'
          '<c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c><c r="F1" t="s"><v>5</v></c>'
          '<c r="G1" t="s"><v>6</v></c></row>'
          '<row r="3"><c r="A3" t="inlineStr"><is><t>Food</t></is></c>'
          '<c r="B3" t="inlineStr"><is><t>Primi piatti</t></is></c><c r="C3" t="s"><v>7</v></c>'
          '<c r="D3"><v>12.5</v></c><c r="E3"><v>10</v></c><c r="F3" t="b"><v>1</v></c>'
          '<c r="G3"><f>D3*2</f><v>25</v></c></row>'
          '<row r="4"><c r="A4" t="inlineStr"><is><t>Food</t></is></c>'
          '<c r="B4" t="inlineStr"><is><t>Dolci</t></is></c><c r="C4" t="inlineStr"><is><t>Tiramisù</t></is></c>'
          '<c r="D4"><v>7</v></c><c r="E4"><v>0.1</v></c><c r="F4" t="b"><v>0</v></c></row>'
          '<row r="6"><c r="B6" t="inlineStr"><is><t>Bevande</t></is></c><c r="D6"><v>3</v></c></row>'
          "</sheetData></worksheet>")

NOTE = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet {NS}><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>non questo</t></is></c></row></sheetData></worksheet>')


def cartella_normale(foglio, condivise=CONDIVISE):
    return [
        ("xl/workbook.xml", cartella([("Listino", "rId3"), ("Note", "rId1")])),
        ("xl/_rels/workbook.xml.rels", legami([
            ("rId1", "worksheet", "worksheets/sheet1.xml"),
            ("rId2", "sharedStrings", "sharedStrings.xml"),
            ("rId3", "worksheet", "worksheets/sheet2.xml")])),
        ("xl/sharedStrings.xml", condivise),
        ("xl/worksheets/sheet1.xml", NOTE),
        ("xl/worksheets/sheet2.xml", foglio),
    ]


scrivi("listino.xlsx", cartella_normale(FOGLIO))

# The replay corpus of odd and hostile inputs.


def gonfia(spazi):
    fine = "</sheetData></worksheet>"
    return cartella_normale(FOGLIO)[:4] + [
        ("xl/worksheets/sheet2.xml", FOGLIO[:-len(fine)] + " " * spazi + fine)]


scrivi("fuzz_import/bomba.xlsx", gonfia(60 * 1024 * 1024))
scrivi("fuzz_import/rapporto.xlsx", gonfia(3 * 1024 * 1024))
risate = ('<?xml version="1.0"?>\n<!DOCTYPE sst [<!ENTITY a "ahahahahahahahahahah">'
          '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">'
          '<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>'
          f'<sst {NS}><si><t>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</t></si></sst>')
scrivi("fuzz_import/entita.xlsx", cartella_normale(FOGLIO, risate))
scrivi("fuzz_import/rotto.xlsx", cartella_normale(FOGLIO[:300]))
scrivi("fuzz_import/senza_fogli.xlsx", [
    ("xl/workbook.xml", f'<workbook {NS} {NSR}><sheets/></workbook>'),
    ("xl/_rels/workbook.xml.rels", legami([]))])
scrivi("fuzz_import/senza_legame.xlsx", [
    ("xl/workbook.xml", cartella([("Listino", "rId9")])),
    ("xl/_rels/workbook.xml.rels", legami([]))])
scrivi("fuzz_import/riga_lontana.xlsx", cartella_normale(
    f'<worksheet {NS}><sheetData><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>'
    '<row r="1048577"><c r="ZZZZ1"><v>1</v></c></row></sheetData></worksheet>'))
scrivi("fuzz_import/molte_colonne.xlsx", cartella_normale(
    f'<worksheet {NS}><sheetData>' + "".join(
        f'<row r="{i}"><c r="XFD{i}"><v>1</v></c></row>' for i in range(1, 400)) + "</sheetData></worksheet>"))
with open("fuzz_import/non_zip.xlsx", "wb") as f:
    f.write(b"PK\x03\x04 questo non e' uno zip")
