#!/usr/bin/env bash
# Writes the spreadsheet exports the importer's test reads, with LibreOffice Calc itself
# (Debian: libreoffice-calc-nogui): one vocabulary sheet, its language German or French, saved
# as a German user saves it (CSV, semicolon, UTF-8), as a French user does (CSV, semicolon,
# Windows-1252) and as "Unicode text" (tab-separated UTF-16). The files are kept in the
# repository, so the test needs no office suite; run this again to remake them:
#   tests/data/spreadsheets/make.sh
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d "${TMPDIR:-/tmp}/recallix-sheets-XXXXXX")
trap 'rm -rf "$work"' EXIT

# sheet LANGUAGE COUNTRY ROWS...: a flat OpenDocument spreadsheet of two text columns; a row
# "number:VALUE" in the second column is a number cell, shown by the sheet's locale.
sheet() {
  local language=$1 country=$2
  shift 2
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><style:default-style style:family="table-cell">
<style:text-properties fo:language="$language" fo:country="$country"/>
</style:default-style></office:styles>
<office:body><office:spreadsheet><table:table table:name="Vokabeln">
EOF
  local row question answer
  for row in "$@"; do
    question=${row%%|*}
    answer=${row#*|}
    printf '<table:table-row><table:table-cell office:value-type="string">'
    # A line break in a cell is a second paragraph.
    printf '<text:p>%s</text:p>' "${question//$'\n'/</text:p><text:p>}"
    printf '</table:table-cell>'
    if [[ $answer == number:* ]]; then
      printf '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p>' \
        "${answer#number:}" "${answer#number:}"
    else
      printf '<table:table-cell office:value-type="string"><text:p>%s</text:p>' "$answer"
    fi
    printf '</table:table-cell></table:table-row>\n'
  done
  echo '</table:table></office:spreadsheet></office:body></office:document>'
}

german=(
  'Hallo, Welt|hello world'
  'Was ist das, bitte?|Das ist ein Test'
  'Er sagte &quot;Guten Tag&quot;|He said "good day"'
  $'Zwei\nZeilen|two lines'
  'Pi auf zwei Stellen|number:3.14'
  'Straße; Weg|street; way'
)
french=(
  'Bonjour, le monde|hello world'
  'Où est la gare ?|Where is the station?'
  'Il a dit « oui »|He said "yes"'
  'Pi à deux décimales|number:3.14'
  'Cœur; âme|heart; soul'
)
sheet de DE "${german[@]}" >"$work/deutsch.fods"
sheet fr FR "${french[@]}" >"$work/francais.fods"

# Filter options: separator, text quote, character set (76 UTF-8, 1 Windows-1252, 65535
# UTF-16), first line; the rest as the export dialog leaves them.
# The office suite runs in the sheet's locale, which shows the number with a decimal comma.
export_as() {
  local source=$1 options=$2 target=$3 locale=$4
  LC_ALL=$locale LANG=$locale soffice -env:UserInstallation="file://$work/profile-$locale" \
    --headless --convert-to \
    "csv:Text - txt - csv (StarCalc):$options" --outdir "$work/out" "$work/$source" >/dev/null
  mv "$work/out/${source%.fods}.csv" "$target"
}
export_as deutsch.fods 59,34,76,1 german-semicolon-utf8.csv de_DE.UTF-8
export_as francais.fods 59,34,1,1 french-semicolon-cp1252.csv fr_FR.UTF-8
export_as deutsch.fods 9,34,65535,1 german-unicode-text.txt de_DE.UTF-8
ls -l german-semicolon-utf8.csv french-semicolon-cp1252.csv german-unicode-text.txt
